pragma Singleton
import QtQuick

// The app's one theme: colours, sizes and icon glyphs.
QtObject {
    readonly property color primary: "#37474F"
    readonly property color accent: "#26A69A"
    readonly property color background: "#F5F7F8"
    readonly property color surface: "#FFFFFF"
    readonly property color textPrimary: "#212121"
    readonly property color textSecondary: "#607D8B"
    readonly property color divider: "#E0E4E6"
    readonly property color overlay: "#99000000"
    readonly property color toast: "#E6323C41"
    readonly property color danger: "#C62828"
    readonly property color lampOn: Qt.rgba(0, 1, 0, 1)
    readonly property color lampOff: Qt.rgba(0.5, 0.5, 0.5, 1)

    readonly property string fontFamily: "Noto Sans CJK SC"
    readonly property string iconFamily: "Material Icons"

    readonly property int touch: 48
    readonly property int playSize: 80
    readonly property int transportSize: 56
    readonly property int spacing: 12
    readonly property int margin: 16
    readonly property int radius: 12
    readonly property int rowHeight: 72
    readonly property int pullDistance: 80
    readonly property int contentMaxWidth: 640

    readonly property int titleSize: 20
    readonly property int bodySize: 16
    readonly property int captionSize: 13
    readonly property int iconSize: 24

    // Material Icons code points.
    readonly property string iconPlay: "\ue037"
    readonly property string iconPause: "\ue034"
    readonly property string iconStop: "\ue047"
    readonly property string iconNext: "\ue044"
    readonly property string iconPrevious: "\ue045"
    readonly property string iconRepeatOne: "\ue041"
    readonly property string iconRepeat: "\ue040"
    readonly property string iconOnce: "\ue400"
    readonly property string iconBack: "\ue5c4"
    readonly property string iconSettings: "\ue8b8"
    readonly property string iconAdd: "\ue145"
    readonly property string iconDelete: "\ue872"
    readonly property string iconInfo: "\ue88e"
    readonly property string iconKey: "\ue0da"
    readonly property string iconVolume: "\ue050"
    readonly property string iconFolder: "\ue2c8"
    readonly property string iconClose: "\ue5cd"
    readonly property string iconUpload: "\ue2c3"
    readonly property string iconMovie: "\ue02c"
    readonly property string iconDrag: "\ue25d"
    readonly property string iconStar: "\ue838"
    readonly property string iconComputer: "\ue30a"
    readonly property string iconRefresh: "\ue5d5"
    readonly property string iconTerminal: "\ue86f"
}

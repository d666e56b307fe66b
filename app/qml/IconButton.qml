import QtQuick
import QtQuick.Controls

// A round button that shows one icon glyph; `label` is what screen readers say.
RoundButton {
    id: control
    property string glyph
    property string label
    property int size: Theme.touch
    property color glyphColor: flat ? Theme.primary : "white"

    implicitWidth: size
    implicitHeight: size
    padding: 0
    Accessible.name: label
    ToolTip.text: label
    ToolTip.visible: hovered && label.length > 0
    ToolTip.delay: 800
    contentItem: Text {
        text: control.glyph
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: Math.round(control.size * 0.5)
        color: control.enabled ? control.glyphColor : Theme.textSecondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}

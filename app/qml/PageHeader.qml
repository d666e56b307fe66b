import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The bar on top of a page: an optional back button, the title and the page's own buttons.
ToolBar {
    id: bar
    property string title
    property string subtitle
    property bool backShown: false
    property bool titleInteractive: false
    property alias trailing: trailingRow.data
    signal back()
    signal titlePressed()
    signal titleReleased()

    implicitHeight: 64
    Material.background: Theme.primary
    Material.foreground: "white"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.backShown ? 4 : Theme.margin
        anchors.rightMargin: 4
        spacing: 4
        IconButton {
            visible: bar.backShown
            flat: true
            glyph: Theme.iconBack
            glyphColor: "white"
            label: "返回"
            objectName: "backButton"
            onClicked: bar.back()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            MouseArea {
                objectName: "logo"
                parent: bar
                visible: bar.titleInteractive
                x: 0
                y: 0
                width: bar.width / 2
                height: bar.height
                onPressed: bar.titlePressed()
                onReleased: bar.titleReleased()
            }
            Label {
                Layout.fillWidth: true
                text: bar.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.titleSize
                font.weight: Font.Medium
                color: "white"
            }
            Label {
                Layout.fillWidth: true
                visible: bar.subtitle.length > 0
                text: bar.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.captionSize
                color: "#CFD8DC"
            }
        }
        Row {
            id: trailingRow
            spacing: 0
        }
    }
}

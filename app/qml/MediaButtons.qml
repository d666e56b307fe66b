import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The media buttons of a control view; a press sends the button's command.
ColumnLayout {
    id: section
    property var view
    spacing: 8

    Label {
        text: "媒体列表"
        textFormat: Text.PlainText
        font.pixelSize: Theme.captionSize
        font.weight: Font.Medium
        color: Theme.textSecondary
    }
    Repeater {
        model: section.view.media
        delegate: ItemDelegate {
            objectName: "ButtonMedia_" + index
            Layout.fillWidth: true
            implicitHeight: 56
            Accessible.name: "播放 " + model.label
            onClicked: section.view.Send(model.command)
            background: Rectangle {
                radius: Theme.radius
                color: parent.down ? "#E0F2F1" : Theme.surface
                border.color: Theme.divider
            }
            contentItem: RowLayout {
                spacing: Theme.spacing
                Label {
                    text: Theme.iconMovie
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: Theme.iconSize
                    color: Theme.accent
                }
                Label {
                    Layout.fillWidth: true
                    text: model.label
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: Theme.textPrimary
                }
            }
        }
    }
    Label {
        Layout.fillWidth: true
        visible: section.view.media.count === 0
        text: "播放器没有媒体。可在播放器设置中添加。"
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.textSecondary
    }
}

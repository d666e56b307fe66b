import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One media entry of the settings page; a press opens it, the handle drags it to another place.
ItemDelegate {
    id: row
    required property int index
    required property int entryId
    required property string fileName
    required property bool isDefault
    required property string parameter
    property ListView list

    objectName: "mediaRow_" + index
    height: 64
    Accessible.name: "编辑 " + fileName
    onClicked: settingsPage.EditMedia(entryId)
    background: Rectangle {
        radius: Theme.radius
        color: handle.pressed ? "#E0F2F1" : Theme.surface
        border.color: Theme.divider
    }
    contentItem: RowLayout {
        spacing: Theme.spacing
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "FilePath"
                Layout.fillWidth: true
                text: row.fileName.length > 0 ? row.fileName : "（未选择文件）"
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: Theme.textPrimary
            }
            Label {
                objectName: "Parameter"
                Layout.fillWidth: true
                visible: row.parameter.length > 0
                text: row.parameter
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }
        }
        Label {
            objectName: "IsDefaultPlay"
            visible: row.isDefault
            text: "默认"
            textFormat: Text.PlainText
            font.pixelSize: Theme.captionSize
            color: Theme.accent
        }
        Label {
            text: Theme.iconDrag
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: Theme.iconSize
            color: Theme.textSecondary
            Layout.preferredWidth: Theme.touch
            Layout.preferredHeight: Theme.touch
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.name: "拖动调整顺序"
            MouseArea {
                id: handle
                objectName: "dragHandle"
                anchors.fill: parent
                preventStealing: true
                onPositionChanged: (mouse) => {
                    const target = row.list.indexAt(10, mapToItem(row.list.contentItem, mouse.x, mouse.y).y)
                    if (target >= 0 && target !== row.index) settingsPage.media.Move(row.index, target)
                }
            }
        }
    }
}

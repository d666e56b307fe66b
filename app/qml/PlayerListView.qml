import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The player list: found and added players with their lamps; pull down to search again.
Page {
    objectName: "playerListView"
    background: Rectangle { color: Theme.background }

    header: PageHeader {
        title: "Castwell"
        subtitle: "局域网播放器"
        titleInteractive: true
        // The logo: a press of more than five seconds switches the debug console.
        onTitlePressed: shell.LogoPressed()
        onTitleReleased: shell.LogoReleased(-1)
        trailing: [
            IconButton { flat: true; glyph: Theme.iconKey; glyphColor: "white"; label: "播放器密码"; objectName: "passwordButton"; onClicked: password.Open() },
            IconButton { flat: true; glyph: Theme.iconAdd; glyphColor: "white"; label: "添加播放器"; objectName: "addButton"; onClicked: playerList.OpenAddDialog() },
            IconButton { flat: true; glyph: Theme.iconInfo; glyphColor: "white"; label: "关于"; objectName: "aboutButton"; onClicked: shell.ShowAboutPanel() }
        ]
    }

    ListView {
        id: list
        objectName: "playerRows"
        anchors.fill: parent
        anchors.topMargin: Theme.spacing
        model: playerList.rows
        spacing: 8
        boundsBehavior: Flickable.DragOverBounds
        readonly property bool pulled: contentY < originY - Theme.pullDistance
        onDragEnded: if (pulled) playerList.RefreshItems()

        header: Item {
            width: list.width
            height: playerList.refreshing || list.pulled ? 56 : 0
            BusyIndicator {
                objectName: "LoadingDots"
                anchors.centerIn: parent
                running: playerList.refreshing
                visible: playerList.refreshing
                width: 40
                height: 40
            }
            Label {
                anchors.centerIn: parent
                visible: list.pulled && !playerList.refreshing
                text: "松开即可重新搜索"
                textFormat: Text.PlainText
                color: Theme.textSecondary
            }
        }

        delegate: ItemDelegate {
            id: row
            objectName: "playerRow_" + model.address
            width: Math.min(list.width - 2 * Theme.margin, Theme.contentMaxWidth)
            x: (list.width - width) / 2
            height: Theme.rowHeight
            Accessible.name: model.name + " " + model.address
            onClicked: playerList.Choose(model.rowId)
            background: Rectangle {
                radius: Theme.radius
                color: row.down ? "#ECEFF1" : Theme.surface
                border.color: Theme.divider
            }
            contentItem: RowLayout {
                spacing: Theme.spacing
                Rectangle {
                    objectName: "State"
                    width: 14
                    height: 14
                    radius: 7
                    color: model.reachable ? Theme.lampOn : Theme.lampOff
                    border.color: "#40000000"
                    Accessible.name: model.reachable ? "在线" : "离线"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: model.name.length > 0 ? model.name : "未命名播放器"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.bodySize
                        font.weight: Font.Medium
                        color: Theme.textPrimary
                    }
                    Label {
                        Layout.fillWidth: true
                        text: (model.manual ? "手动添加 · " : "局域网发现 · ") + model.address
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.captionSize
                        color: Theme.textSecondary
                    }
                }
                IconButton {
                    visible: model.manual
                    objectName: "Delete"
                    flat: true
                    glyph: Theme.iconDelete
                    glyphColor: Theme.textSecondary
                    label: "删除 " + model.name
                    onClicked: playerList.Delete(model.rowId)
                }
            }
        }

        Connections {
            target: playerList
            function onScrollToTopRequested() { list.positionViewAtBeginning() }
        }

        Label {
            objectName: "emptyText"
            anchors.centerIn: parent
            width: parent.width - 4 * Theme.margin
            visible: list.count === 0 && !playerList.refreshing
            text: "还没有找到播放器\n\n请确认播放器与手机在同一局域网内，下拉列表重新搜索，或点右上角的 + 按地址添加。"
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textSecondary
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The settings page: the configuration panel of the player's edition, its media list and the apply.
Page {
    id: page
    objectName: "settingsView"
    background: Rectangle { color: Theme.background }

    header: PageHeader {
        title: "播放器设置"
        subtitle: settingsPage.deviceName
        backShown: true
        onBack: settingsPage.Back()
    }

    footer: ToolBar {
        Material.background: Theme.surface
        implicitHeight: 72
        TextButton {
            objectName: "btnUpdate"
            anchors.fill: parent
            anchors.margins: 10
            highlighted: true
            enabled: !settingsPage.applying && settingsPage.panel !== null
            label: "应用到播放器"
            onClicked: settingsPage.ApplyPlayerConfig()
        }
    }

    ScrollView {
        id: scroll
        objectName: "playSettingViewScrollRect"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 2 * Theme.margin, Theme.contentMaxWidth)
            x: (scroll.availableWidth - width) / 2
            spacing: Theme.spacing

            Item { Layout.preferredHeight: 4 }
            Label {
                visible: settingsPage.panel !== null
                text: settingsPage.panel ? settingsPage.panel.title : ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionSize
                font.weight: Font.Medium
                color: Theme.textSecondary
            }
            Pane {
                objectName: "configPanel"
                Layout.fillWidth: true
                visible: settingsPage.panel !== null
                Material.elevation: 1
                Material.background: Theme.surface
                padding: Theme.spacing
                ColumnLayout {
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: settingsPage.panel
                        delegate: ConfigRow { Layout.fillWidth: true }
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                visible: settingsPage.panel === null
                text: settingsPage.loading ? "正在读取播放器配置…" : "无法读取此播放器的配置。"
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.textSecondary
            }

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "媒体列表（拖动右侧手柄调整顺序）"
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionSize
                    font.weight: Font.Medium
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                }
                IconButton {
                    objectName: "btnAddMedia"
                    flat: true
                    glyph: Theme.iconAdd
                    label: "添加媒体"
                    enabled: settingsPage.panel !== null
                    onClicked: settingsPage.AddMedia()
                }
            }
            ListView {
                id: mediaList
                objectName: "mediaItemListContext"
                Layout.fillWidth: true
                Layout.preferredHeight: contentHeight
                interactive: false
                spacing: 8
                model: settingsPage.media
                moveDisplaced: Transition { NumberAnimation { properties: "y"; duration: 120 } }
                delegate: MediaRow { width: mediaList.width; list: mediaList }
            }
            Label {
                Layout.fillWidth: true
                visible: mediaList.count === 0 && settingsPage.panel !== null
                text: "媒体列表为空，点 + 添加媒体。"
                textFormat: Text.PlainText
                color: Theme.textSecondary
            }
            Item { Layout.preferredHeight: Theme.margin }
        }
    }

    Connections {
        target: settingsPage
        function onScrollToTopRequested() { scroll.contentItem.contentY = 0 }
    }

    Rectangle {
        objectName: "pushView"
        anchors.fill: parent
        visible: settingsPage.pushShown
        color: Theme.overlay
        MouseArea { anchors.fill: parent; preventStealing: true }
        Pane {
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * Theme.margin, 420)
            Material.elevation: 6
            Material.background: Theme.surface
            padding: Theme.margin
            ColumnLayout {
                width: parent.width
                spacing: Theme.spacing
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing
                    BusyIndicator { running: settingsPage.pushShown; implicitWidth: 40; implicitHeight: 40 }
                    Label {
                        objectName: "pushMessage"
                        Layout.fillWidth: true
                        text: settingsPage.pushMessage.length > 0 ? settingsPage.pushMessage : "正在应用配置…"
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: Theme.textPrimary
                    }
                }
                ProgressBar {
                    objectName: "pushProgress"
                    Layout.fillWidth: true
                    visible: settingsPage.pushProgress >= 0
                    value: Math.max(0, settingsPage.pushProgress)
                }
                TextButton {
                    objectName: "btnCancelUpdate"
                    Layout.alignment: Qt.AlignRight
                    flat: true
                    label: "取消推送"
                    onClicked: settingsPage.CancelUpdate()
                }
            }
        }
    }
}

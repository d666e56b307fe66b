import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The connection to the chosen player and the control view of its edition.
Page {
    objectName: "controlView"
    background: Rectangle { color: Theme.background }

    header: PageHeader {
        title: connection.deviceName.length > 0 ? connection.deviceName : "播放器"
        subtitle: connection.waiting ? "正在连接…" : "已连接"
        backShown: true
        onBack: connection.BackToServerListPanel()
        trailing: [
            IconButton {
                objectName: "btnSetting"
                visible: connection.settingsButtonShown && singleControl.shown
                flat: true
                glyph: Theme.iconSettings
                glyphColor: "white"
                label: "播放器设置"
                onClicked: connection.OpenSettings()
            }
        ]
    }

    OrvixControlView {
        id: singleView
        anchors.fill: parent
        visible: singleControl.shown
    }
    MultiWindowControlView {
        id: multiView
        anchors.fill: parent
        visible: multiControl.shown
    }
    Connections {
        target: singleControl
        function onScrollToTopRequested() { singleView.contentItem.contentY = 0 }
    }
    Connections {
        target: multiControl
        function onScrollToTopRequested() { multiView.contentItem.contentY = 0 }
    }

    WaitOverlay {
        objectName: "waitOverlay"
        anchors.fill: parent
        shown: connection.waiting || singleControl.busy || multiControl.busy
        text: connection.waiting ? "正在连接播放器…" : "正在与播放器通信…"
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs

ApplicationWindow {
    id: window
    objectName: "window"
    width: 390
    height: 844
    minimumWidth: 320
    minimumHeight: 560
    visible: true
    title: "Castwell"
    color: Theme.background
    font.family: Theme.fontFamily
    font.pixelSize: Theme.bodySize
    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.accent
    Material.background: Theme.background

    ConsentView {
        anchors.fill: parent
        visible: shell.consentShown
    }

    Item {
        anchors.fill: parent
        visible: !shell.consentShown && !shell.aboutShown
        PlayerListView {
            anchors.fill: parent
            visible: playerList.shown
        }
        ControlView {
            anchors.fill: parent
            visible: connection.shown
        }
        SettingsView {
            anchors.fill: parent
            visible: settingsPage.shown
        }
    }

    AboutView {
        anchors.fill: parent
        visible: shell.aboutShown
    }

    AddPlayerDialog {}
    PasswordDialog {}
    MediaEditor {}
    DebugConsole {}
    Toast {}

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        title: "选择媒体文件"
        nameFilters: filePicker.nameFilters
        onAccepted: filePicker.Finish(selectedFile)
        onRejected: filePicker.Cancel()
    }
    Connections {
        target: filePicker
        function onOpenRequested() { fileDialog.open() }
    }

    Shortcut {
        sequence: "Back"
        onActivated: Qt.quit()
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The dialog that adds a player by name and IPv4 address.
Dialog {
    objectName: "addPlayerDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 2 * Theme.margin, 420)
    modal: true
    title: "添加播放器"
    visible: playerList.addDialogShown
    closePolicy: Popup.NoAutoClose
    onAboutToShow: { nameField.clear(); ipField.clear() }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing
        TextField {
            id: nameField
            objectName: "txtPlayerName"
            Layout.fillWidth: true
            placeholderText: "播放器名称"
            Accessible.name: "播放器名称"
        }
        TextField {
            id: ipField
            objectName: "txtIp"
            Layout.fillWidth: true
            placeholderText: "IP 地址，例如 192.168.1.20"
            inputMethodHints: Qt.ImhPreferNumbers
            Accessible.name: "IP 地址"
        }
        Label {
            Layout.fillWidth: true
            text: "端口固定为 8890"
            textFormat: Text.PlainText
            font.pixelSize: Theme.captionSize
            color: Theme.textSecondary
        }
        RowLayout {
            Layout.fillWidth: true
            TextButton { Layout.fillWidth: true; flat: true; label: "取消"; objectName: "btnClose"; onClicked: playerList.CloseAddDialog() }
            TextButton { Layout.fillWidth: true; highlighted: true; label: "添加"; objectName: "btnAdd"; onClicked: playerList.AddPlayer(nameField.text, ipField.text) }
        }
    }
}

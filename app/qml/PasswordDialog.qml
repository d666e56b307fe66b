import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The dialog that sets the password the next connection presents.
Dialog {
    objectName: "passwordDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 2 * Theme.margin, 420)
    modal: true
    title: "播放器密码"
    visible: password.shown
    closePolicy: Popup.NoAutoClose
    onAboutToShow: field.text = password.storedText

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing
        TextField {
            id: field
            objectName: "txtPwd"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: "留空则使用默认密码"
            Accessible.name: "播放器密码"
        }
        Label {
            Layout.fillWidth: true
            text: "新密码在下次连接播放器时生效。"
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.pixelSize: Theme.captionSize
            color: Theme.textSecondary
        }
        RowLayout {
            Layout.fillWidth: true
            TextButton { Layout.fillWidth: true; flat: true; label: "取消"; objectName: "btnClose"; onClicked: password.Close() }
            TextButton { Layout.fillWidth: true; highlighted: true; label: "确定"; objectName: "btnEnter"; onClicked: password.Enter(field.text) }
        }
    }
}

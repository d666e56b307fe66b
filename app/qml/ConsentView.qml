import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The privacy consent shown at the first start.
Rectangle {
    objectName: "consentView"
    color: Theme.background

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.margin * 1.5
        spacing: Theme.spacing

        Item { Layout.preferredHeight: 40 }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: Theme.iconMovie
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 72
            color: Theme.accent
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "欢迎使用 Castwell"
            textFormat: Text.PlainText
            font.pixelSize: 24
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
        Pane {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Material.elevation: 1
            Material.background: Theme.surface
            ScrollView {
                id: terms
                anchors.fill: parent
                contentWidth: availableWidth
                clip: true
                Label {
                    width: terms.availableWidth
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    lineHeight: 1.3
                    color: Theme.textPrimary
                    text: "在开始之前，请阅读我们的隐私政策。\n\n"
                          + "Castwell 只在本地局域网内查找和控制播放器：它会向局域网广播发现请求，"
                          + "并连接您选择的播放器。您手动添加的播放器和设置只保存在本设备上，"
                          + "播放器密码保存在系统的密钥库中。\n\n"
                          + "推送媒体时，只有您亲自选择的文件会被发送到播放器。\n\n"
                          + "点击“同意”即表示您已阅读并同意隐私政策。"
                }
            }
        }
        TextButton {
            Layout.fillWidth: true
            objectName: "privacyButton"
            flat: true
            label: "查看隐私政策"
            onClicked: shell.OpenPage("/Castwell_Privacy.html")
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            TextButton {
                Layout.fillWidth: true
                objectName: "disagreeButton"
                label: "不同意"
                onClicked: shell.Disagree()
            }
            TextButton {
                Layout.fillWidth: true
                objectName: "agreeButton"
                highlighted: true
                label: "同意"
                onClicked: shell.Agree()
            }
        }
    }
}

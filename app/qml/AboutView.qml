import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// About the app, with the maker's pages.
Page {
    objectName: "aboutView"
    background: Rectangle { color: Theme.background }
    header: PageHeader {
        title: "关于"
        backShown: true
        onBack: shell.ShowMainPanel()
    }

    ColumnLayout {
        width: Math.min(parent.width - 2 * Theme.margin, Theme.contentMaxWidth)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 48
        spacing: Theme.spacing

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: Theme.iconMovie
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 72
            color: Theme.accent
        }
        Label {
            objectName: "txtVersion"
            Layout.alignment: Qt.AlignHCenter
            text: shell.version
            textFormat: Text.PlainText
            color: Theme.textSecondary
        }
        Item { Layout.preferredHeight: Theme.margin }
        TextButton { objectName: "btnOpenCompany"; Layout.fillWidth: true; label: "官方网站"; onClicked: shell.OpenPage("/") }
        TextButton { objectName: "btnHelpCompany"; Layout.fillWidth: true; label: "使用帮助"; onClicked: shell.OpenPage("/help/castwell.html") }
        TextButton { objectName: "btnMoreCompany"; Layout.fillWidth: true; label: "下载更多"; onClicked: shell.OpenPage("/#/download") }
    }
}

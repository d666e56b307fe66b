import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Covers its page and takes every input while the page waits for the player.
Rectangle {
    id: overlay
    property bool shown: false
    property string text
    visible: shown
    color: "#66FFFFFF"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
    }
    ColumnLayout {
        anchors.centerIn: parent
        spacing: Theme.spacing
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: overlay.shown
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: overlay.text
            textFormat: Text.PlainText
            color: Theme.textPrimary
        }
    }
}

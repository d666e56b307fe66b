import QtQuick
import QtQuick.Controls

// The toast: one short message over every view.
Rectangle {
    objectName: "toast"
    parent: Overlay.overlay
    z: 1000
    visible: toast.shown
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 96
    width: Math.min(parent.width - 2 * Theme.margin, message.implicitWidth + 2 * Theme.margin)
    height: message.implicitHeight + Theme.margin
    radius: Theme.radius
    color: Theme.toast

    Label {
        id: message
        objectName: "toastText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.parent.width - 4 * Theme.margin)
        text: toast.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: "white"
        Accessible.role: Accessible.AlertMessage
        Accessible.name: toast.text
    }
}

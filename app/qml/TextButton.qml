import QtQuick
import QtQuick.Controls

// A button whose text is shown as plain text, elided when it is too long.
Button {
    id: control
    property string label
    property bool elide: true

    implicitHeight: Math.max(Theme.touch, implicitContentHeight + topPadding + bottomPadding)
    Accessible.name: label
    contentItem: Label {
        text: control.label
        textFormat: Text.PlainText
        elide: control.elide ? Text.ElideRight : Text.ElideNone
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.highlighted ? "white" : (control.flat ? Theme.primary : Theme.textPrimary)
        font: control.font
    }
}

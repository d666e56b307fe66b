import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The control view of the multi-window players.
ScrollView {
    id: page
    objectName: "multiControlView"
    contentWidth: availableWidth
    clip: true

    ColumnLayout {
        width: Math.min(page.availableWidth - 2 * Theme.margin, Theme.contentMaxWidth)
        x: (page.availableWidth - width) / 2
        spacing: Theme.margin

        Item { Layout.preferredHeight: 4 }
        Pane {
            Layout.fillWidth: true
            Material.elevation: 1
            Material.background: Theme.surface
            padding: Theme.margin
            Label {
                objectName: "txtPlayState"
                width: parent.width
                text: multiControl.stateText
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                lineHeight: 1.2
                color: Theme.textPrimary
            }
        }
        MediaButtons {
            Layout.fillWidth: true
            view: multiControl
        }
        Item { Layout.preferredHeight: Theme.margin }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The media editor over the settings page: file, default play flag and parameter of one entry.
Dialog {
    id: dialog
    objectName: "mediaEditor"
    readonly property var editor: settingsPage.editor
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent.width - 2 * Theme.margin, 460)
    modal: true
    title: editor.existing ? "编辑媒体" : "添加媒体"
    visible: editor.shown
    closePolicy: Popup.NoAutoClose

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing
        Label { text: "媒体文件"; textFormat: Text.PlainText; font.pixelSize: Theme.captionSize; color: Theme.textSecondary }
        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "txtPlayPath"
                Layout.fillWidth: true
                text: dialog.editor.fileName.length > 0 ? dialog.editor.fileName : "未选择文件"
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: Theme.textPrimary
            }
            IconButton {
                objectName: "btnPlayPath"
                flat: true
                glyph: Theme.iconFolder
                label: "选择文件"
                onClicked: dialog.editor.PickFile()
            }
        }
        Label { text: "默认播放"; textFormat: Text.PlainText; font.pixelSize: Theme.captionSize; color: Theme.textSecondary }
        ComboBox {
            objectName: "isDefaultPlay"
            Layout.fillWidth: true
            // Flat, with an outline: the raised style's shadow layer leaves specks inside a dialog.
            flat: true
            background: Rectangle {
                implicitHeight: Theme.touch
                radius: Theme.radius
                color: "transparent"
                border.color: Theme.divider
            }
            model: ["否", "是"]
            currentIndex: dialog.editor.defaultIndex
            Accessible.name: "默认播放"
            onActivated: (chosen) => dialog.editor.defaultIndex = chosen
        }
        Label { text: "参数"; textFormat: Text.PlainText; font.pixelSize: Theme.captionSize; color: Theme.textSecondary }
        TextField {
            objectName: "parameter"
            Layout.fillWidth: true
            text: dialog.editor.parameter
            placeholderText: "传给播放器的参数（可选）"
            Accessible.name: "参数"
            onTextEdited: dialog.editor.parameter = text
        }
        RowLayout {
            Layout.fillWidth: true
            TextButton { objectName: "btnDel"; visible: dialog.editor.existing; flat: true; label: "删除"; Material.foreground: Theme.danger; onClicked: dialog.editor.Delete() }
            Item { Layout.fillWidth: true }
            TextButton { objectName: "btnBack"; flat: true; label: "返回"; onClicked: dialog.editor.Back() }
            TextButton { objectName: "btnSave"; highlighted: true; label: "保存"; onClicked: dialog.editor.Save() }
        }
    }
}

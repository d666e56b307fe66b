import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One row of a configuration panel, drawn by its kind: 0 to 2 dropdowns, 3 text, 4 volume, 5 play path.
ColumnLayout {
    id: row
    required property int index
    required property string label
    required property string key
    required property int kind
    required property var options
    required property int currentIndex
    required property string text
    required property double value
    spacing: 2

    Label {
        Layout.fillWidth: true
        Layout.topMargin: 6
        text: row.label
        textFormat: Text.PlainText
        font.pixelSize: Theme.captionSize
        color: Theme.textSecondary
    }
    ComboBox {
        objectName: row.key
        Layout.fillWidth: true
        visible: row.kind <= 2
        model: row.kind <= 2 ? row.options : []
        currentIndex: row.currentIndex
        displayText: currentIndex < 0 ? "（播放器的其它取值）" : currentText
        Accessible.name: row.label
        onActivated: (chosen) => settingsPage.panel.SetIndex(row.index, chosen)
    }
    TextField {
        objectName: row.key
        Layout.fillWidth: true
        visible: row.kind === 3
        text: row.text
        Accessible.name: row.label
        onTextEdited: settingsPage.panel.SetText(row.index, text)
    }
    RowLayout {
        Layout.fillWidth: true
        visible: row.kind === 4
        Slider {
            id: volume
            objectName: row.key
            Layout.fillWidth: true
            from: 0
            to: 100
            value: row.value
            Accessible.name: row.label
            onMoved: settingsPage.panel.SetVolume(row.index, value)
        }
        Label {
            Layout.preferredWidth: 36
            text: Math.floor(volume.value)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
        }
    }
    RowLayout {
        Layout.fillWidth: true
        visible: row.kind === 5
        Label {
            objectName: "txtDefaultPlayPath"
            Layout.fillWidth: true
            text: row.text.length > 0 ? row.text : "未设置"
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: Theme.textPrimary
        }
        IconButton {
            objectName: "btnDefaultPlayPath"
            flat: true
            glyph: Theme.iconFolder
            label: "选择默认播放文件"
            onClicked: settingsPage.PickDefaultPlayPath()
        }
    }
}

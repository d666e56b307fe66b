import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The control view of the single-window players.
ScrollView {
    id: page
    objectName: "orvixControlView"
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
                text: singleControl.stateText
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 4
                elide: Text.ElideRight
                lineHeight: 1.2
                color: Theme.textPrimary
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.spacing
            IconButton { objectName: "btnPrior"; size: Theme.transportSize; flat: true; glyph: Theme.iconPrevious; label: "上一个"; onClicked: singleControl.Send("orvix-prior") }
            IconButton { objectName: "btnStop"; size: Theme.transportSize; flat: true; glyph: Theme.iconStop; label: "停止"; onClicked: singleControl.Send("orvix-stop") }
            IconButton { objectName: "btnPlay"; size: Theme.playSize; highlighted: true; Material.accent: Theme.accent; glyph: Theme.iconPlay; label: "播放"; onClicked: singleControl.Send("orvix-play") }
            IconButton { objectName: "btnPause"; size: Theme.transportSize; flat: true; glyph: Theme.iconPause; label: "暂停"; onClicked: singleControl.Send("orvix-pause") }
            IconButton { objectName: "btnNext"; size: Theme.transportSize; flat: true; glyph: Theme.iconNext; label: "下一个"; onClicked: singleControl.Send("orvix-next") }
        }

        RowLayout {
            objectName: "cycleType"
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [
                    { name: "orvix-loop", text: "单个循环", glyph: Theme.iconRepeatOne },
                    { name: "orvix-listloop", text: "列表循环", glyph: Theme.iconRepeat },
                    { name: "orvix-once", text: "单次播放", glyph: Theme.iconOnce }
                ]
                delegate: Button {
                    objectName: modelData.name
                    Layout.fillWidth: true
                    implicitHeight: Theme.touch
                    highlighted: singleControl.cycleMode === modelData.name
                    Accessible.name: modelData.text
                    onClicked: singleControl.Send(modelData.name)
                    contentItem: Row {
                        spacing: 4
                        Label { text: modelData.glyph; textFormat: Text.PlainText; font.family: Theme.iconFamily; font.pixelSize: 18; color: parent.parent.highlighted ? "white" : Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                        Label { text: modelData.text; textFormat: Text.PlainText; color: parent.parent.highlighted ? "white" : Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label { text: Theme.iconVolume; textFormat: Text.PlainText; font.family: Theme.iconFamily; font.pixelSize: Theme.iconSize; color: Theme.primary }
            Slider {
                id: volumeSlider
                objectName: "volumeSlider"
                Layout.fillWidth: true
                implicitHeight: Theme.touch
                from: 0
                to: 1
                value: singleControl.volume
                Accessible.name: "音量"
                onPressedChanged: if (!pressed) singleControl.SetVolume(value)
            }
            Label {
                Layout.preferredWidth: 36
                text: Math.floor(volumeSlider.value * 100 + 1e-6)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignRight
                color: Theme.textSecondary
            }
        }

        MediaButtons {
            Layout.fillWidth: true
            view: singleControl
        }
        Item { Layout.preferredHeight: Theme.margin }
    }
}

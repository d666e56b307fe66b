import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The in-app debug console, switched by a long press on the logo.
Popup {
    objectName: "debugConsole"
    parent: Overlay.overlay
    visible: debugLog.popupVisible
    x: 8
    y: 8
    width: parent.width - 16
    height: parent.height * 0.6
    padding: 8
    closePolicy: Popup.NoAutoClose
    background: Rectangle { color: "#212121"; radius: 8 }

    ColumnLayout {
        anchors.fill: parent
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "调试日志"
                textFormat: Text.PlainText
                color: "white"
            }
            IconButton { flat: true; glyph: Theme.iconDelete; glyphColor: "white"; label: "清空日志"; onClicked: debugLog.Clear() }
            IconButton { flat: true; glyph: Theme.iconClose; glyphColor: "white"; label: "关闭日志"; onClicked: debugLog.popupVisible = false }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: debugLog
            delegate: Label {
                width: ListView.view.width
                text: model.line
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 12
                color: "#E0E0E0"
            }
            onCountChanged: positionViewAtEnd()
        }
    }
}

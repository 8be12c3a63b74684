import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// A small red pill with a dot and a label. With `tapAction` it is tappable
// and explains itself in a tooltip; without, it is a plain pill.
AbstractButton {
    id: badge

    property string label
    // A function, or null.
    property var tapAction: null
    readonly property bool tappable: typeof tapAction === "function"

    enabled: tappable
    hoverEnabled: tappable
    implicitHeight: 22
    implicitWidth: content.implicitWidth + 16
    leftPadding: 8
    rightPadding: 8

    onClicked: {
        if (typeof tapAction === "function")
            tapAction();
    }

    ToolTip.text: tappable ? ShellTexts.tx("发现新版本，点击更新", "New version available") : ""
    ToolTip.visible: tappable && hovered
    ToolTip.delay: 500

    background: Rectangle {
        radius: height / 2
        color: ShellTheme.atOpacity(ShellTheme.dangerRed, badge.pressed ? 0.16 : 0.1)
        border.width: 1
        border.color: ShellTheme.atOpacity(ShellTheme.dangerRed, 0.24)
    }

    contentItem: Row {
        id: content

        spacing: 5

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: ShellTheme.dangerRed
        }

        Label {
            objectName: "badgeLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.label
            textFormat: Text.PlainText
            font.pixelSize: ShellTexts.px(11)
            font.weight: 800
            font.letterSpacing: 0
            color: ShellTheme.dangerRed
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}

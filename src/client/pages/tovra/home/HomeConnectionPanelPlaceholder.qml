import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// Stands in for the home connection card until it is built: it takes the
// values the home page hands the card and shows the node row, the mode and
// the TUN state as plain text in the shell's language, and the TUN switch.
Rectangle {
    id: card

    property bool compact: false
    property string nodeTitle
    property string nodeValue
    // A function, or null: the row is inert.
    property var nodeAction: null
    property string mode: "rule"
    property bool tunEnabled: false
    property bool tunBusy: false
    property bool tunTarget: false
    property bool chainEnabled: false
    property bool chainReady: false
    signal modeChosen(string mode)
    signal tunSwitched(bool wanted)
    signal chainSwitched(bool enabled)
    signal chainSettingsAsked

    implicitHeight: (compact ? 154 : 168) + (chainEnabled ? (compact ? 56 : 64) : 0)
    radius: 20
    color: ShellTheme.panelColor
    border.color: ShellTheme.lineColor

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        Label {
            objectName: "nodeRow"
            Layout.fillWidth: true
            text: card.nodeTitle + "  " + card.nodeValue
            elide: Text.ElideRight
            color: ShellTheme.onSurface
            MouseArea {
                anchors.fill: parent
                enabled: typeof card.nodeAction === "function"
                onClicked: card.nodeAction()
            }
        }
        Label {
            objectName: "modeRow"
            // The rule option stands for every mode but global, direct included.
            text: ShellTexts.lx("分流方式") + "  " + ShellTexts.lx(card.mode === "global" ? "全局模式" : "智能分流")
            color: ShellTheme.onSurfaceVariant
        }
        Label {
            objectName: "tunRow"
            text: "TUN  " + (card.tunBusy ? ShellTexts.lx(card.tunTarget ? "启动中" : "关闭中")
                                          : card.tunEnabled ? ShellTexts.tx("已开启", "On") : ShellTexts.tx("已关闭", "Off"))
            color: ShellTheme.onSurfaceVariant
        }
        // While a switch runs it shows where it is going and takes no tap.
        Switch {
            objectName: "tunSwitch"
            checked: card.tunBusy ? card.tunTarget : card.tunEnabled
            enabled: !card.tunBusy
            // The card shows the state it is given, not the tap.
            onToggled: {
                const wanted = checked;
                checked = Qt.binding(() => card.tunBusy ? card.tunTarget : card.tunEnabled);
                card.tunSwitched(wanted);
            }
        }
        Item {
            Layout.fillHeight: true
        }
    }
}

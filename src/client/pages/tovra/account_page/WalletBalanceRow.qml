import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.AccountPage

// The wallet card's first row: the balance and the usable commission as two
// large metrics, and the transfer button. At 430 wide or more one line: the
// wallet's icon box, the balance, a thin upright line, the commission, the
// button; narrower, two: the icon box with the balance, then the commission
// and the button under the balance.
Item {
    id: row

    property string balance
    property string commissionBalance
    // The transfer button, an InlineActionButton.
    property Item action: null
    readonly property bool wide: width >= 430

    width: parent ? parent.width : implicitWidth
    implicitWidth: 320
    implicitHeight: Math.max(70, (wide ? wideLine.height : narrowLines.height) + 26)

    onActionChanged: place()
    onWideChanged: place()
    function place() {
        if (action)
            action.parent = wide ? wideSlot : narrowSlot;
    }

    // Wide: one line.
    Item {
        id: wideLine

        visible: row.wide
        x: 22
        width: row.width - 44
        height: Math.max(38, wideBalance.implicitHeight, wideSlot.height)
        anchors.verticalCenter: parent.verticalCenter

        SubtleIconBox {
            id: wideIcon

            anchors.verticalCenter: parent.verticalCenter
            iconName: "account_balance_wallet"
        }
        WalletPrimaryMetric {
            id: wideBalance

            objectName: "walletBalanceMetric"
            anchors.left: wideIcon.right
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: (parent.width - wideIcon.width - 16 - 33 - wideSlot.width - 16) / 2
            label: ShellTexts.lx("账户余额")
            value: row.balance
        }
        Rectangle {
            id: divider

            anchors.left: wideBalance.right
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 36
            color: ShellTheme.atOpacity(ShellTheme.lineColor, 0.58)
        }
        WalletPrimaryMetric {
            objectName: "walletCommissionMetric"
            anchors.left: divider.right
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: wideBalance.width
            label: ShellTexts.lx("可用佣金")
            value: row.commissionBalance
        }
        Item {
            id: wideSlot

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: row.action && row.wide ? row.action.width : 0
            height: row.action && row.wide ? row.action.height : 0
        }
    }

    // Narrow: two lines.
    Column {
        id: narrowLines

        visible: !row.wide
        x: 22
        width: row.width - 44
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Row {
            width: parent.width
            spacing: 16
            SubtleIconBox {
                id: narrowIcon

                anchors.verticalCenter: parent.verticalCenter
                iconName: "account_balance_wallet"
            }
            WalletPrimaryMetric {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - narrowIcon.width - 16
                label: ShellTexts.lx("账户余额")
                value: row.balance
            }
        }
        Item {
            width: parent.width
            height: Math.max(narrowCommission.implicitHeight, narrowSlot.height)
            WalletPrimaryMetric {
                id: narrowCommission

                x: narrowIcon.width + 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - narrowSlot.width - 12
                label: ShellTexts.lx("可用佣金")
                value: row.commissionBalance
            }
            Item {
                id: narrowSlot

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: row.action && !row.wide ? row.action.width : 0
                height: row.action && !row.wide ? row.action.height : 0
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage

// Stands in for the account page until it is built.
Item {
    id: page

    property string email: ""
    property var account: null
    property var clientConfig: ({})
    property var inviteRecords: []
    property var orders: []
    property var trafficRecords: []
    property bool loading: false
    property bool ordersLoading: false
    property bool trafficLoading: false
    property bool inviteBusy: false
    property bool transferBusy: false

    signal refresh(bool silent)
    signal refreshOrders
    signal refreshTraffic
    signal continueOrder(var order)
    signal cancelOrder(var order)
    signal generateInviteCode
    signal transferCommission

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        TovraPageTitle {
            text: ShellTexts.lx("账户")
        }
        Label {
            objectName: "email"
            text: page.email
        }
        Button {
            objectName: "accountRefresh"
            text: ShellTexts.lx("刷新资料")
            enabled: !page.loading
            onClicked: page.refresh(false)
        }
        Item {
            Layout.fillHeight: true
        }
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage
import "qrc:/Tovra/Pages/Brand/dialog/dialogs.js" as Dialogs

// The account tab: the plan, wallet and shortcuts, and the referral, traffic
// and orders panes. What it shows comes from its backend (over the shell's
// data); the account actions are the shell's, reached through the signals.
Item {
    id: page

    property TovraShellState shellState: null

    signal refresh(bool silent)
    signal refreshOrders
    signal refreshTraffic
    signal continueOrder(var order)
    signal cancelOrder(var order)
    signal generateInviteCode
    signal transferCommission(real amount)

    readonly property AccountPageModel account: backend

    AccountPageModel {
        id: backend
        shell: page.shellState
        onRefreshRequested: silent => page.refresh(silent)
        onRefreshOrdersRequested: page.refreshOrders()
        onRefreshTrafficRequested: page.refreshTraffic()
        onContinueOrderRequested: order => page.continueOrder(order)
        onCancelOrderRequested: order => page.cancelOrder(order)
        onGenerateInviteCodeRequested: page.generateInviteCode()
        onTransferRequested: amount => page.transferCommission(amount)
    }

    function openTransferDialog() {
        return Dialogs.showDialog(Qt.resolvedUrl("TransferCommissionDialog.qml"), page, {
            available: backend.wallet.available,
            submit: text => backend.submitTransfer(text, ShellTexts.lx("划转金额必须大于 0"))
        });
    }

    function titleText(title) {
        return title.dictionary ? ShellTexts.lx(title.simplified) : ShellTexts.tx(title.simplified, title.english);
    }

    // The pane shown: "main" for anything but the three sub-panes.
    readonly property string shownPane: ["invite", "traffic", "orders"].includes(backend.pane) ? backend.pane : "main"

    // Each pane is made when first shown and then kept while the page is, so
    // that it keeps its own scroll position: back from the orders, the main
    // pane is where the user left it.
    component PaneSlot: Loader {
        required property string pane
        readonly property bool current: page.shownPane === pane
        property bool kept: false
        anchors.fill: parent
        active: current || kept
        visible: current
        onLoaded: kept = true
    }

    PaneSlot {
        pane: "main"
        sourceComponent: mainPane
    }
    PaneSlot {
        pane: "invite"
        sourceComponent: invitePane
    }
    PaneSlot {
        pane: "traffic"
        sourceComponent: trafficPane
    }
    PaneSlot {
        pane: "orders"
        sourceComponent: ordersPane
    }

    component PaneScroll: ScrollView {
        id: scroll
        default property alias content: column.data
        property real maxWidth: 760
        contentWidth: availableWidth
        clip: true
        ScrollBar.vertical: ShellScrollBar {}
        Column {
            id: column
            x: Math.max(0, (scroll.availableWidth - width) / 2)
            width: Math.min(scroll.maxWidth, scroll.availableWidth)
            bottomPadding: 84
            spacing: 14
        }
    }

    component SubHeader: TovraSubPageHeader {
        property AccountPageModel owner
        width: parent ? parent.width : implicitWidth
        backAction: () => owner.setPane("main")
    }

    component Chevron: Label {
        text: "chevron_right"
        font.family: "Material Icons"
        font.pixelSize: 22
        color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.7)
    }

    Component {
        id: mainPane
        Item {
            PageHeader {
                id: header
                width: parent.width
                title: ShellTexts.lx("个人中心")
                subtitle: backend.email.length > 0 ? backend.email : ShellTexts.lx("tovra 用户")
                action: RoundIconButton {
                    objectName: "accountRefresh"
                    framed: true
                    tooltip: ShellTexts.lx("刷新资料")
                    iconName: "refresh"
                    pressAction: backend.refreshing ? null : () => backend.refresh()
                }
            }
            PaneScroll {
                objectName: "mainScroll"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                maxWidth: 640

                AccountHero {
                    planTitle: backend.hero.title
                    ratio: backend.hero.ratio
                    warning: backend.hero.warning
                    remaining: backend.hero.remaining
                    total: backend.hero.total
                    expiry: { void backend.hero; return backend.expiryText(ShellLocale.isEnglish); }
                    resetDay: backend.hero.resetDay
                    fillWidth: (ratio, width) => backend.fillWidth(ratio, width)
                }
                SettingsSection {
                    title: ShellTexts.lx("余额与佣金")
                    WalletBalanceRow {
                        objectName: "walletBalance"
                        balance: backend.wallet.balance
                        commissionBalance: backend.wallet.commissionBalance
                        action: InlineActionButton {
                            objectName: "walletTransfer"
                            iconName: backend.transferringCommission ? "hourglass_top" : "swap_horiz"
                            text: ShellTexts.lx(backend.transferringCommission ? "划转中" : "划转")
                            pressAction: backend.transferringCommission ? null : () => page.openTransferDialog()
                        }
                    }
                    SettingsDivider {}
                    AccountPlainRow {
                        objectName: "commissionPending"
                        iconName: "hourglass_empty"
                        title: ShellTexts.lx("待确认佣金")
                        subtitle: ShellTexts.lx("结算后可划转到余额")
                        value: backend.wallet.commissionPending
                    }
                    SettingsDivider {}
                    AccountPlainRow {
                        objectName: "commissionTotal"
                        iconName: "leaderboard"
                        title: ShellTexts.lx("累计佣金")
                        subtitle: ShellTexts.lx("历史累计推广收益")
                        value: backend.wallet.commissionTotal
                    }
                }
                SettingsSection {
                    title: ShellTexts.lx("常用功能")
                    PlainListTile {
                        objectName: "openInvite"
                        iconName: "share"
                        title: ShellTexts.lx("推广中心")
                        subtitle: ShellTexts.tx(backend.invite.count + "/5 个邀请码", backend.invite.count + "/5 invite codes")
                        trailing: Chevron {}
                        tapAction: () => backend.setPane("invite")
                    }
                    SettingsDivider {}
                    PlainListTile {
                        objectName: "openTraffic"
                        iconName: "data_usage"
                        title: ShellTexts.lx("流量明细")
                        subtitle: backend.trafficRecords.count === 0 ? ShellTexts.lx("暂无记录")
                                : ShellTexts.tx(backend.trafficRecords.count + " 天记录", backend.trafficRecords.count + " records")
                        trailing: Chevron {}
                        tapAction: () => backend.setPane("traffic")
                    }
                    SettingsDivider {}
                    PlainListTile {
                        objectName: "openOrders"
                        iconName: "receipt_long"
                        title: ShellTexts.lx("订单记录")
                        subtitle: backend.orders.count === 0 ? ShellTexts.lx("暂无订单")
                                : ShellTexts.tx(backend.orders.count + " 条订单", backend.orders.count + " orders")
                        trailing: Chevron {}
                        tapAction: () => backend.setPane("orders")
                    }
                }
            }
        }
    }

    Component {
        id: invitePane
        Item {
            SubHeader {
                id: header
                owner: backend
                title: ShellTexts.lx("推广中心")
            }
            PaneScroll {
                objectName: "inviteScroll"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                AccountOverviewPanel {
                    iconName: "share"
                    heading: ShellTexts.lx("推广概览")
                    subtitle: ShellTexts.lx("复制邀请链接给用户，佣金到账后可划转余额。")
                    metrics: [
                        { label: ShellTexts.lx("邀请码"), value: backend.invite.codes },
                        { label: ShellTexts.lx("已邀请"), value: backend.invite.invited },
                        { label: ShellTexts.lx("佣金比例"), value: backend.invite.rate },
                        { label: ShellTexts.lx("可划转"), value: backend.invite.transferable }
                    ]
                    actionButton: InlineActionButton {
                        objectName: "generateInviteCode"
                        iconName: "add_link"
                        text: backend.generatingInviteCode ? ShellTexts.lx("生成中")
                            : backend.invite.limitReached ? ShellTexts.lx("已达上限") : ShellTexts.lx("生成邀请码")
                        pressAction: backend.generatingInviteCode || backend.invite.limitReached ? null
                                   : () => backend.generateInviteCode()
                    }
                }
                SettingsSection {
                    title: ShellTexts.lx("邀请链接")
                    InfoStrip {
                        visible: backend.inviteLinks.count === 0
                        width: parent.width
                        iconName: "share"
                        text: ShellTexts.lx("暂无邀请码，生成后可复制邀请链接")
                    }
                    Repeater {
                        model: backend.inviteLinks
                        PlainListTile {
                            required property var entry
                            required property int index
                            objectName: "inviteLink" + index
                            enabled: true
                            iconName: "sell"
                            title: entry.code
                            subtitle: entry.link
                            trailing: AccountPillButton {
                                objectName: "copyInviteLink" + index
                                iconName: "content_copy"
                                text: ShellTexts.tx("复制", "Copy")
                                pressAction: () => backend.copyInviteLink(entry.link, ShellTexts.lx("邀请链接已复制"))
                            }
                        }
                    }
                }
                AccountWideButton {
                    objectName: "inviteTransfer"
                    iconName: backend.transferringCommission ? "hourglass_top" : "swap_horiz"
                    text: ShellTexts.lx(backend.transferringCommission ? "佣金划转中" : "佣金划转余额")
                    pressAction: backend.transferringCommission ? null : () => page.openTransferDialog()
                }
                SettingsSection {
                    title: page.titleText(backend.commissionTitle)
                    InfoStrip {
                        visible: backend.commissionRecords.count === 0
                        width: parent.width
                        iconName: "payments"
                        text: ShellTexts.lx("暂无佣金记录")
                    }
                    Repeater {
                        model: backend.commissionRecords
                        AccountPlainRow {
                            required property var entry
                            iconName: "payments"
                            accentColor: entry.negative ? ShellTheme.dangerRed : "#E79A2F"
                            title: entry.date
                            subtitle: entry.order
                            value: entry.amount
                            valueColor: entry.negative ? ShellTheme.dangerRed : ShellTheme.accountValueColor
                        }
                    }
                }
            }
        }
    }

    Component {
        id: trafficPane
        Item {
            SubHeader {
                id: header
                owner: backend
                title: ShellTexts.lx("流量明细")
                action: RoundIconButton {
                    objectName: "trafficRefresh"
                    framed: true
                    tooltip: ShellTexts.lx("刷新流量记录")
                    iconName: "refresh"
                    pressAction: backend.trafficLoading ? null : () => backend.refreshTraffic()
                }
            }
            PaneScroll {
                objectName: "trafficScroll"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                AccountOverviewPanel {
                    iconName: "insights"
                    heading: ShellTexts.lx("流量概览")
                    subtitle: backend.trafficLoading ? ShellTexts.lx("正在同步最新记录") : ShellTexts.lx("按日期查看每日用量和倍率。")
                    metrics: [
                        { label: ShellTexts.lx("记录天数"), value: ShellTexts.tx(backend.trafficSummary.count + " 天", backend.trafficSummary.count + " days") },
                        { label: ShellTexts.lx("累计使用"), value: backend.trafficSummary.used },
                        { label: ShellTexts.tx("上传", "Upload"), value: backend.trafficSummary.upload },
                        { label: ShellTexts.tx("下载", "Download"), value: backend.trafficSummary.download }
                    ]
                }
                SettingsSection {
                    objectName: "trafficSection"
                    title: page.titleText(backend.trafficTitle)
                    ProgressBar {
                        visible: backend.trafficLoading && backend.trafficRecords.count === 0
                        width: parent.width
                        indeterminate: true
                    }
                    InfoStrip {
                        visible: !backend.trafficLoading && backend.trafficRecords.count === 0
                        width: parent.width
                        iconName: "data_usage"
                        text: ShellTexts.lx("暂无流量历史")
                    }
                    Repeater {
                        model: backend.trafficRecords
                        AccountPlainRow {
                            id: trafficRow
                            required property var entry
                            required property int index
                            objectName: "trafficRecord" + index
                            iconName: "timeline"
                            title: entry.date
                            value: entry.used
                            detail: Row {
                                spacing: 6
                                TinyUsageChip { iconName: "arrow_upward"; text: trafficRow.entry.upload }
                                TinyUsageChip { iconName: "arrow_downward"; text: trafficRow.entry.download }
                                TinyUsageChip { objectName: "trafficRate"; iconName: "speed"; text: trafficRow.entry.rate }
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: ordersPane
        Item {
            SubHeader {
                id: header
                owner: backend
                title: ShellTexts.lx("订单记录")
                action: RoundIconButton {
                    objectName: "ordersRefresh"
                    framed: true
                    tooltip: ShellTexts.lx("刷新订单")
                    iconName: "refresh"
                    pressAction: backend.ordersLoading ? null : () => backend.refreshOrders()
                }
            }
            PaneScroll {
                objectName: "ordersScroll"
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                AccountOverviewPanel {
                    iconName: "receipt_long"
                    heading: ShellTexts.lx("订单概览")
                    subtitle: backend.ordersLoading ? ShellTexts.lx("正在同步订单状态") : ShellTexts.lx("待付款订单可在这里取消。")
                    metrics: [
                        { label: ShellTexts.lx("全部订单"), value: String(backend.orderCounts.all) },
                        { label: ShellTexts.lx("待付款"), value: String(backend.orderCounts.pending) },
                        { label: ShellTexts.lx("已完成"), value: String(backend.orderCounts.completed) },
                        { label: ShellTexts.lx("已取消"), value: String(backend.orderCounts.cancelled) }
                    ]
                }
                SettingsSection {
                    objectName: "ordersSection"
                    title: page.titleText(backend.ordersTitle)
                    ProgressBar {
                        visible: backend.ordersLoading && backend.orders.count === 0
                        width: parent.width
                        indeterminate: true
                    }
                    InfoStrip {
                        visible: !backend.ordersLoading && backend.orders.count === 0
                        width: parent.width
                        iconName: "receipt_long"
                        text: ShellTexts.lx("暂无订单记录")
                    }
                    Repeater {
                        model: backend.orders
                        PlainListTile {
                            id: orderRow
                            required property var entry
                            required property int index
                            objectName: "order" + index
                            enabled: true
                            iconName: "receipt"
                            title: entry.title.length > 0 ? entry.title : ShellTexts.lx("套餐订单")
                            subtitle: backend.periodText(entry.period, ShellLocale.isEnglish, ShellLocale.isTraditionalChinese)
                                      + " · " + entry.tradeNo
                            detail: OrderStatusChip {
                                objectName: "orderStatus"
                                text: ShellTexts.lx(orderRow.entry.status)
                                tone: orderRow.entry.statusColor
                            }
                            trailing: Column {
                                spacing: 4
                                Label {
                                    font.pixelSize: ShellTexts.px(14)
                                    anchors.right: parent.right
                                    text: orderRow.entry.amount
                                    font.weight: 700
                                    color: ShellTheme.accountValueColor
                                }
                                AccountPillButton {
                                    objectName: "continueOrder" + orderRow.index
                                    anchors.right: parent.right
                                    visible: orderRow.entry.pending
                                    iconName: "payment"
                                    text: ShellTexts.lx("继续支付")
                                    accentColor: "#1FC59A"
                                    pressAction: () => backend.continueOrder(orderRow.index)
                                }
                                AccountPillButton {
                                    objectName: "cancelOrder" + orderRow.index
                                    anchors.right: parent.right
                                    visible: orderRow.entry.pending
                                    iconName: "close"
                                    text: ShellTexts.tx("取消", "Cancel")
                                    accentColor: ShellTheme.dangerRed
                                    pressAction: () => backend.cancelOrder(orderRow.index)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

import QtQuick
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Pages.Store
import Tovra.Pages.Settings
import Tovra.Pages.Checkout
import Tovra.Pages.AccountPage

// The frame's pages, in the sidebar's order; a page's number is its place
// here. Each gives its sidebar entry (a "Material Icons" glyph and the
// label), the page the frame shows, and, by its type from the page's own
// folder, what it loads when shown. The sidebar and the page stack are built
// from this list, and the shell's state takes only a number it holds.
ShellPageList {
    id: list

    // What the pages show and act on: the shell's state and the purchase
    // flow.
    property TovraShellState shellState
    property OrderFlow orderFlow
    // Where a page draws what moves every frame, over the frame's still
    // picture.
    property Item stage: null

    ShellPage {
        icon: "power_settings_new"
        label: ShellTexts.tx("首页", "Home")
        component: Component {
            HomePage {
                objectName: "homePage"
                shellState: list.shellState
                stage: list.stage
                onChangeChainSettings: (settings, group) => list.shellState.tun.updateChainSettings(settings, group ?? "")
                onDismissResetNotice: list.shellState.dismissResetNotice()
                onToggleTun: wanted => list.shellState.tun.toggleTun(wanted)
                onShowAnnouncement: list.shellState.announcements.showAnnouncement()
                onOpenStore: list.shellState.selectPage(list.numberOf(storePage))
                onCheckIn: list.shellState.checkInAction.checkIn()
                onBuyResetTraffic: list.orderFlow.buyResetPack(null)
                onStartNewPeriod: list.orderFlow.startNewPeriod()
            }
        }
    }

    StoreShellPage {
        id: storePage
        icon: "storefront"
        label: ShellTexts.tx("商城", "Store")
        component: Component {
            TovraStorePage {
                objectName: "storePage"
                plans: list.shellState.storeData.plans
                loading: list.shellState.storeData.plansLoading || list.shellState.session.clientDataRefreshing
                busy: list.shellState.storeData.orderBusy
                onRefresh: list.shellState.session.refreshClientData(false)
                onBuy: plan => list.orderFlow.buy(plan)
            }
        }
    }

    AccountShellPage {
        icon: "person_outline"
        label: ShellTexts.tx("个人中心", "Account")
        component: Component {
            TovraAccountPage {
                objectName: "accountPage"
                shellState: list.shellState
                onRefresh: silent => list.shellState.session.refreshClientData(silent)
                onRefreshOrders: list.shellState.accountActions.startLoadOrders(false)
                onRefreshTraffic: list.shellState.accountActions.startLoadTrafficRecords(false)
                onContinueOrder: order => list.shellState.accountActions.startContinuePendingOrder(order)
                onCancelOrder: order => list.shellState.accountActions.startCancelOrder(order)
                onGenerateInviteCode: list.shellState.accountActions.startGenerateInviteCode()
                onTransferCommission: amount => list.shellState.accountActions.requestTransfer(amount)
            }
        }
    }

    SettingsShellPage {
        icon: "tune"
        label: ShellTexts.tx("设置", "Settings")
        component: Component {
            TovraSettingsPage {
                objectName: "settingsPage"
                stage: list.stage
                clientConfig: list.shellState.clientData.clientConfig
                refreshing: list.shellState.session.clientDataRefreshing
                onRefresh: list.shellState.session.refreshClientData(false)
                onChangePassword: list.shellState.session.showChangePasswordDialog()
                onSignOut: list.shellState.session.signOut()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store

// The store: the service's plans as cards, each with a buy button. The page
// keeps nothing; the frame gives it the plans and the flags and takes its
// requests (refresh, buy with the card's plan).
Item {
    id: page

    property var plans: []
    // The plans or the client data are being loaded.
    property bool loading: false
    // An order is running: every buy button is disabled.
    property bool busy: false
    // The window's bottom safe-area inset.
    property real bottomInset: 0

    signal refresh
    signal buy(var plan)

    StorePageModel {
        id: storeModel

        plans: page.plans
    }

    PageHeader {
        id: header

        objectName: "storeHeader"
        width: page.width
        title: ShellTexts.tx("商城", "Store")
        subtitle: storeModel.count === 0 ? ShellTexts.tx("套餐加载中", "Loading plans")
                                         : ShellTexts.tx(storeModel.count + " 个套餐", storeModel.count + " plans")
        action: RoundIconButton {
            objectName: "storeRefresh"
            framed: true
            iconName: "refresh"
            tooltip: ShellTexts.lx("刷新套餐")
            pressAction: page.loading ? null : () => page.refresh()
        }
    }

    Item {
        id: body

        objectName: "storeBody"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        StoreLoadingState {
            objectName: "storeLoading"
            anchors.centerIn: parent
            visible: storeModel.count === 0 && page.loading
        }

        InfoStrip {
            objectName: "storeEmpty"
            anchors.centerIn: parent
            width: Math.min(parent.width, 360)
            visible: storeModel.count === 0 && !page.loading
            iconName: "storefront"
            accentColor: "#FF8A00"
            text: ShellTexts.tx("暂无套餐", "No plans")
        }

        Flickable {
            id: list

            objectName: "storeList"
            anchors.fill: parent
            visible: storeModel.count > 0
            clip: true
            contentWidth: width
            contentHeight: cards.height + 2 + page.bottomInset + 84
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ShellScrollBar {}

            Column {
                id: cards

                objectName: "storeCards"
                y: 2
                width: Math.max(0, Math.min(620, list.width - 2))
                x: Math.max(0, (list.width - 2 - width) / 2)
                spacing: 14

                Repeater {
                    model: storeModel.cards

                    delegate: Item {
                        id: slot

                        required property var modelData
                        required property int index

                        objectName: modelData.key
                        width: cards.width
                        height: entry.implicitHeight

                        TovraStaggeredListItem {
                            id: entry

                            objectName: "cardEntry"
                            width: parent.width
                            index: slot.index
                            maxDelayMs: 72
                            stepMs: 7
                            duration: 140
                            startOffset: Qt.point(0, 0.025)

                            PlanPanel {
                                objectName: "planPanel"
                                width: parent.width
                                card: slot.modelData
                                busy: page.busy
                                onBuy: page.buy(storeModel.plan(slot.index))
                            }
                        }
                    }
                }
            }
        }
    }
}

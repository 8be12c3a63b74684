import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store

// One plan of the store: its name and traffic, the cheapest price, the first
// benefits, and the buy button. `card` is a card of StorePageModel; the
// button is enabled only when nothing is being ordered and the plan can be
// bought.
SurfacePanel {
    id: panel

    property var card: ({})
    property bool busy: false
    readonly property bool buyable: !busy && card.buyable === true
    readonly property var features: card.features ?? []
    readonly property int moreFeatures: card.moreFeatures ?? 0
    readonly property color accent: "#FF8A00"

    signal buy

    padding: 22

    Column {
        width: parent.width

        Item {
            objectName: "planHead"
            width: parent.width
            height: Math.max(44, nameLabel.implicitHeight, badge.visible ? badge.height : 0)

            ShellBox {
                id: iconBox

                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 16
                color: ShellTheme.atOpacity(panel.accent, 0.11)

                Text {
                    anchors.centerIn: parent
                    font.family: "Material Icons"
                    font.pixelSize: 24
                    text: "workspace_premium"
                    color: panel.accent
                }
            }

            Label {
                id: nameLabel

                objectName: "planName"
                anchors.left: iconBox.right
                anchors.leftMargin: 12
                anchors.right: badge.visible ? badge.left : parent.right
                anchors.rightMargin: badge.visible ? 10 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: panel.card.name ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: ShellTexts.px(16)
                font.weight: 700
                color: ShellTheme.onSurface
            }

            PlanTrafficBadge {
                id: badge

                objectName: "trafficBadge"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: typeof panel.card.traffic === "string"
                label: visible ? ShellTexts.tx(panel.card.traffic + " 流量", panel.card.traffic + " traffic") : ""
            }
        }

        Item {
            width: 1
            height: 16
        }

        Item {
            objectName: "priceBox"
            width: parent.width
            height: Math.max(priceTexts.implicitHeight, pricePill.height) + 28

            ShellBox {
                anchors.fill: parent
                anchors.margins: -margin
                radius: 18
                color: ShellTheme.innerGlassColor
                borderWidth: 1
                borderColor: ShellTheme.lineColor
                shadows: ShellTheme.microShadow
            }

            Column {
                id: priceTexts

                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, pricePill.x - x - 12)
                spacing: 3

                Label {
                    width: parent.width
                    text: ShellTexts.tx("起售价", "From")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: ShellTexts.px(13)
                    font.weight: 800
                    color: ShellTheme.onSurface
                }

                Label {
                    width: parent.width
                    text: ShellTexts.tx("付款页选择周期、优惠券和支付方式", "Choose period and coupon at checkout")
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: ShellTexts.px(12)
                    font.weight: 600
                    color: ShellTheme.onSurfaceVariant
                }
            }

            Rectangle {
                id: pricePill

                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: priceLabel.implicitWidth + 24
                height: priceLabel.implicitHeight + 12
                radius: 12
                color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.1)
                border.width: 1
                border.color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.16)

                Label {
                    id: priceLabel

                    objectName: "planPrice"
                    anchors.centerIn: parent
                    text: panel.card.price ?? "--"
                    textFormat: Text.PlainText
                    font.pixelSize: ShellTexts.px(18)
                    font.weight: 900
                    color: ShellTheme.brandTextColor
                }
            }
        }

        Item {
            width: 1
            height: 14
        }

        Column {
            objectName: "planFeatures"
            width: parent.width

            Repeater {
                model: panel.features

                PlanFeatureRow {
                    required property string modelData

                    text: modelData
                }
            }

            Label {
                objectName: "featureNote"
                width: parent.width
                visible: panel.moreFeatures > 0 || panel.features.length === 0
                text: panel.features.length === 0
                      ? ShellTexts.tx("点击购买后选择周期、优惠券和支付方式。",
                                      "Choose period, coupon and payment after tapping buy.")
                      : ShellTexts.tx("还有 " + panel.moreFeatures + " 项权益，购买前可在确认页核对。",
                                      panel.moreFeatures + " more benefits are available.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: ShellTexts.px(12)
                font.weight: 600
                color: ShellTheme.onSurfaceVariant
            }
        }

        Item {
            width: 1
            height: 18
        }

        AbstractButton {
            id: buyButton

            objectName: "buyButton"
            width: parent.width
            height: 46
            enabled: panel.buyable
            text: ShellTexts.tx("购买套餐", "Buy Plan")
            onClicked: panel.buy()

            background: Rectangle {
                radius: 18
                color: buyButton.enabled ? ShellTheme.inkFillColor : ShellTheme.fieldColor

                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: ShellTheme.atOpacity(ShellTheme.onInkColor, buyButton.pressed ? 0.12 : buyButton.hovered ? 0.06 : 0)
                }
            }

            contentItem: Item {
                Row {
                    anchors.centerIn: parent
                    spacing: 8

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: "Material Icons"
                        font.pixelSize: 20
                        text: "shopping_bag"
                        color: buyButton.enabled ? ShellTheme.onInkColor : ShellTheme.onSurfaceVariant
                    }

                    Label {
                        objectName: "buttonLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: buyButton.text
                        textFormat: Text.PlainText
                        font.pixelSize: ShellTexts.px(15)
                        font.weight: 800
                        color: buyButton.enabled ? ShellTheme.onInkColor : ShellTheme.onSurfaceVariant
                    }
                }
            }
        }
    }
}

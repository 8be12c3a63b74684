import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// The full-screen page on which the user confirms a purchase: the plan, the
// period, a coupon, the payment method and the amount to pay. Everything it
// shows and does is its view model's; the page starts the model's method
// load when it is first shown.
Rectangle {
    id: page

    required property CheckoutPageModel viewModel
    // The window's bottom safe-area inset.
    property real bottomInset: 0
    readonly property color couponAccent: ShellTheme.violetTextColor

    color: ShellTheme.pageColor

    Component.onCompleted: viewModel.start()

    Item {
        id: frame

        objectName: "checkoutFrame"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 56
        anchors.bottomMargin: page.bottomInset > 0 ? 8 : 16
        width: Math.max(0, Math.min(720, page.width - 40))
        x: (page.width - width) / 2

        TovraSubPageHeader {
            id: header

            objectName: "checkoutHeader"
            width: parent.width
            title: ShellTexts.tx("确认订单", "Confirm Order")
            backAction: () => page.viewModel.back()
        }

        Flickable {
            id: scroller

            objectName: "checkoutScroll"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: bottomBar.top
            anchors.bottomMargin: 12
            clip: true
            contentWidth: width
            contentHeight: sections.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ShellScrollBar {}

            Column {
                id: sections

                width: scroller.width
                spacing: 14

                CheckoutPlanCard {
                    objectName: "checkoutPlanCard"
                    width: parent.width
                    name: page.viewModel.planName
                    summary: page.viewModel.planSummary
                    payableText: page.viewModel.payableText
                    discountText: page.viewModel.discountText
                    hasDiscount: page.viewModel.hasDiscount
                    features: page.viewModel.features
                }

                InfoStrip {
                    objectName: "resetHint"
                    width: parent.width
                    visible: page.viewModel.resetPack
                    iconName: "info"
                    text: "重置流量包只重置当前套餐本周期流量，不会永久增加总流量；下个订单日正常刷新后自动失效。"
                }

                SurfacePanel {
                    objectName: "periodPanel"
                    width: parent.width
                    padding: 18

                    Column {
                        width: parent.width
                        spacing: 14

                        CheckoutSectionHeader {
                            iconName: "event_repeat"
                            iconColor: ShellTheme.checkoutIconColor("event_repeat_rounded")
                            title: ShellTexts.tx("选择购买周期", "Choose Period")
                            subtitle: ShellTexts.tx("选择后会自动重新计算实付金额", "The payable amount updates automatically")
                        }

                        Column {
                            width: parent.width
                            spacing: 10

                            Repeater {
                                model: page.viewModel.periods

                                CheckoutPeriodTile {
                                    required property var modelData
                                    required property int index

                                    objectName: "periodTile" + index
                                    period: modelData
                                    onClicked: page.viewModel.selectPeriod(index)
                                }
                            }
                        }
                    }
                }

                SurfacePanel {
                    objectName: "couponPanel"
                    width: parent.width
                    padding: 18

                    Column {
                        width: parent.width
                        spacing: 14

                        CheckoutSectionHeader {
                            iconName: "confirmation_number"
                            iconColor: ShellTheme.checkoutIconColor("confirmation_number_outlined")
                            title: ShellTexts.tx("优惠券", "Coupon")
                            subtitle: ShellTexts.tx("有优惠券时可在这里验证", "Verify your coupon here")
                        }

                        Item {
                            width: parent.width
                            height: Math.max(couponInput.height, couponButton.height)

                            XInput {
                                id: couponInput

                                objectName: "couponInput"
                                anchors.left: parent.left
                                anchors.right: couponButton.left
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                hint: ShellTexts.tx("请输入优惠券代码", "Coupon code")
                                icon: "local_activity"
                                text: page.viewModel.couponText
                                onTextChanged: page.viewModel.couponText = text
                                onSubmitted: page.viewModel.checkCoupon()
                            }

                            AbstractButton {
                                id: couponButton

                                objectName: "couponButton"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(86, implicitContentWidth + 32)
                                height: 52
                                enabled: !page.viewModel.checkingCoupon
                                text: page.viewModel.checkingCoupon ? ShellTexts.tx("校验中", "Checking")
                                                                    : ShellTexts.tx("验证", "Check")
                                onClicked: page.viewModel.checkCoupon()

                                background: Rectangle {
                                    radius: 16
                                    color: ShellTheme.atOpacity(page.couponAccent,
                                                                couponButton.pressed ? 0.16 : couponButton.hovered ? 0.13 : 0.1)
                                }

                                contentItem: Label {
                                    objectName: "buttonLabel"
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    text: couponButton.text
                                    textFormat: Text.PlainText
                                    font.pixelSize: ShellTexts.px(14)
                                    font.weight: 800
                                    color: couponButton.enabled ? page.couponAccent
                                                                : ShellTheme.atOpacity(page.couponAccent, 0.5)
                                }
                            }
                        }

                        CheckoutNotice {
                            objectName: "couponNotice"
                            visible: page.viewModel.couponNotice.length > 0
                            text: page.viewModel.couponNotice
                        }
                    }
                }

                SurfacePanel {
                    objectName: "paymentPanel"
                    width: parent.width
                    padding: 18

                    Column {
                        width: parent.width
                        spacing: 14

                        CheckoutSectionHeader {
                            iconName: "payments"
                            iconColor: ShellTheme.checkoutIconColor("payments_outlined")
                            title: ShellTexts.tx("支付方式", "Payment Method")
                            subtitle: ShellTexts.tx("选择本次订单使用的付款通道", "Choose a payment channel")
                        }

                        BusyIndicator {
                            objectName: "methodsLoading"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: page.viewModel.loadingMethods
                            running: visible
                        }

                        InfoStrip {
                            objectName: "methodsError"
                            width: parent.width
                            visible: !page.viewModel.loadingMethods && page.viewModel.methodsError.length > 0
                            iconName: "error_outline"
                            text: page.viewModel.methodsError
                        }

                        InfoStrip {
                            objectName: "noMethods"
                            width: parent.width
                            visible: !page.viewModel.loadingMethods && page.viewModel.methodsError.length === 0
                                     && page.viewModel.methods.length === 0
                            iconName: "account_balance_wallet"
                            text: "没有可用支付方式。余额足够或免费订单可直接确认，否则会提示无法付款。"
                        }

                        Column {
                            width: parent.width
                            spacing: 10
                            visible: !page.viewModel.loadingMethods && page.viewModel.methodsError.length === 0

                            Repeater {
                                model: page.viewModel.methods

                                CheckoutPaymentTile {
                                    required property var modelData
                                    required property int index

                                    objectName: "methodTile" + index
                                    method: modelData
                                    onClicked: page.viewModel.selectMethod(index)
                                }
                            }
                        }
                    }
                }
            }
        }

        CheckoutBottomBar {
            id: bottomBar

            objectName: "checkoutBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            stacked: page.viewModel.barStacks(width)
            fullText: page.viewModel.fullText
            discountText: page.viewModel.discountText
            payableText: page.viewModel.payableText
            hasDiscount: page.viewModel.hasDiscount
            busy: page.viewModel.loadingMethods
            onSubmit: page.viewModel.submit()
        }
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Views
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// The payment page of an order in a modal dialog that a tap outside does
// not close: a header (logo, plan and order, copy / open in the browser /
// close), a thin progress bar, the page (or a pane: starting, return page
// recognised, cannot be shown), and a footer with the status line and a
// button that asks the service again. It ends with true once the service
// reports the order paid, with false from its close button.
TovraModalDialog {
    id: dialog

    // The PaymentWebDialogState made by the order flow; it is dismissed
    // when the dialog closes.
    required property var payment
    readonly property bool compact: viewWidth < 720

    dismissible: false
    leftMargin: compact ? 8 : 28
    rightMargin: compact ? 8 : 28
    topMargin: compact ? 8 : 24
    bottomMargin: compact ? 8 : 24
    width: compact ? Math.max(0, viewWidth - 16) : Math.min(960, viewWidth - 56)
    height: compact ? Math.max(0, viewHeight - 24)
                    : Math.min(Math.max(viewHeight, 560), 760, viewHeight - 48)

    Connections {
        target: dialog.payment
        function onFinished(paid) { dialog.finish(paid); }
    }

    onFinished: payment.dismiss()

    contentItem: TovraLiquidDialogSurface {
        id: surface

        objectName: "paymentSurface"
        radius: dialog.compact ? 24 : 30
        backdrop: dialog.backdrop
        clip: true
        // The dialog's size comes from the window, not from the content,
        // which fills it.
        implicitWidth: 0
        implicitHeight: 0

        Item {
            id: header

            objectName: "paymentHeader"
            width: parent.width
            height: 42 + 24

            TovraLogo {
                id: logo

                x: 16
                anchors.verticalCenter: parent.verticalCenter
                size: 42
                padding: 7
            }

            Column {
                anchors.left: logo.right
                anchors.leftMargin: 12
                anchors.right: actions.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Label {
                    objectName: "paymentTitle"
                    width: parent.width
                    text: dialog.payment.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.weight: 700
                    font.pixelSize: ShellTexts.px(16)
                    color: ShellTheme.onSurface
                }

                Label {
                    objectName: "paymentOrderLine"
                    font.pixelSize: ShellTexts.px(14)
                    width: parent.width
                    text: dialog.payment.orderLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: ShellTheme.onSurfaceVariant
                }
            }

            Row {
                id: actions

                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter

                RoundIconButton {
                    objectName: "paymentCopy"
                    iconName: "content_copy"
                    iconColor: ShellTheme.onSurfaceVariant
                    tooltip: "复制支付链接"
                    pressAction: () => dialog.payment.copyUrl()
                }

                RoundIconButton {
                    objectName: "paymentOpen"
                    iconName: "open_in_browser"
                    iconColor: ShellTheme.onSurfaceVariant
                    tooltip: "浏览器打开"
                    pressAction: dialog.payment.openable ? () => dialog.payment.openExternally() : null
                }

                RoundIconButton {
                    objectName: "paymentClose"
                    iconName: "close"
                    iconColor: ShellTheme.onSurfaceVariant
                    tooltip: "关闭"
                    pressAction: () => dialog.finish(false)
                }
            }
        }

        Item {
            id: bar

            anchors.top: header.bottom
            width: parent.width
            height: busy ? 2 : 1
            readonly property bool busy: dialog.payment.progress > 0 && dialog.payment.progress < 100

            ProgressBar {
                objectName: "paymentProgress"
                anchors.fill: parent
                visible: bar.busy
                from: 0
                to: 100
                value: dialog.payment.progress
            }

            Rectangle {
                anchors.fill: parent
                visible: !bar.busy
                color: ShellTheme.lineColor
            }
        }

        Item {
            id: content

            anchors.top: bar.bottom
            anchors.bottom: footer.top
            width: parent.width

            // Which of the five the dialog shows.
            readonly property string shown: dialog.payment.showingReturn ? "return"
                                          : !dialog.payment.browserAvailable ? "unsupported"
                                          : dialog.payment.errorText.length > 0 ? "error"
                                          : !dialog.payment.initialised ? "starting" : "page"

            WebPageLoader {
                id: browser

                objectName: "paymentBrowser"
                anchors.fill: parent
                visible: content.shown === "page"
                source: "qrc:/Tovra/Pages/Brand/EmbeddedWebPage.qml"
                url: dialog.payment.pageAddress
                onStatusChanged: {
                    if (status === Loader.Ready) {
                        page.pageState = dialog.payment;
                        dialog.payment.pageCreated();
                    } else if (status === Loader.Error) {
                        dialog.payment.pageFailed("the embedded browser could not be created");
                    }
                }
            }

            PaymentInitializingPane {
                objectName: "paymentStarting"
                anchors.fill: parent
                visible: content.shown === "starting"
            }

            PaymentReturnPane {
                objectName: "paymentReturn"
                anchors.fill: parent
                visible: content.shown === "return"
                checking: dialog.payment.checking
                message: dialog.payment.statusText
                refreshAction: dialog.payment.manualChecking ? null : () => dialog.payment.checkStatus(true)
            }

            PaymentWebErrorPane {
                objectName: "paymentError"
                anchors.fill: parent
                visible: content.shown === "unsupported" || content.shown === "error"
                message: content.shown === "unsupported"
                         ? "当前设备暂时无法初始化内嵌支付组件，请使用浏览器打开支付页。" : dialog.payment.errorText
                reloadAction: () => dialog.payment.reloadPage()
                openAction: dialog.payment.openable ? () => dialog.payment.openExternally() : null
                copyAction: () => dialog.payment.copyUrl()
            }
        }

        Item {
            id: footer

            objectName: "paymentFooter"
            anchors.bottom: parent.bottom
            width: parent.width
            height: footerLayout.implicitHeight + 24

            // The fill keeps to the card's rounded bottom corners, which
            // the surface's rectangular clip would leave square: a fill
            // rounded like the card, its top corners squared by a second
            // fill over them (the footer is taller than two radii).
            Rectangle {
                objectName: "paymentFooterFill"
                anchors.fill: parent
                radius: surface.radius
                color: ShellTheme.fieldColor
            }

            Rectangle {
                width: parent.width
                height: Math.max(0, parent.height - surface.radius)
                color: ShellTheme.fieldColor
            }

            Rectangle {
                width: parent.width
                height: 1
                color: ShellTheme.lineColor
            }

            Grid {
                id: footerLayout

                x: 16
                y: 12
                width: parent.width - 32
                columns: dialog.compact ? 1 : 2
                rowSpacing: 8
                columnSpacing: 12
                verticalItemAlignment: Grid.AlignVCenter

                Label {
                    objectName: "paymentStatus"
                    font.pixelSize: ShellTexts.px(14)
                    width: dialog.compact ? footerLayout.width
                                          : footerLayout.width - refresh.width - footerLayout.columnSpacing
                    text: dialog.payment.statusText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: ShellTheme.onSurfaceVariant
                }

                ShellButton {
                    id: refresh

                    objectName: "paymentRefresh"
                    implicitHeight: 44
                    text: "已支付，刷新状态"
                    iconName: "refresh"
                    busy: dialog.payment.manualChecking
                    enabled: !dialog.payment.manualChecking
                    onClicked: dialog.payment.checkStatus(true)
                }
            }
        }
    }
}

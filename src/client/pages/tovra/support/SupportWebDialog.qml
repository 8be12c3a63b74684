import QtQuick
import QtQuick.Controls
import Tovra.Views
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Support

// The support chat in a modal dialog that a tap outside closes: a header
// (logo, title, close), a thin progress bar, and the chat page, its loading
// overlay, or a pane saying why it cannot be shown with a button that opens
// the chat outside. Each opening has its own state and page; closing the
// dialog destroys both.
TovraModalDialog {
    id: dialog

    readonly property bool compact: viewWidth < 720
    readonly property alias chat: chat

    dismissible: true
    leftMargin: compact ? 8 : 28
    rightMargin: compact ? 8 : 28
    topMargin: compact ? 8 : 24
    bottomMargin: compact ? 8 : 24
    width: compact ? Math.max(0, viewWidth - 16)
                   : Math.min(Math.max(viewWidth, 760), 1040, viewWidth - 56)
    height: compact ? Math.max(0, Math.min(viewHeight - 24, viewHeight - 16))
                    : Math.min(Math.max(viewHeight, 560), 760, viewHeight - 48)

    // The card's corner radius: its content is cut to it at the bottom.
    readonly property real radius: 28

    background: Rectangle {
        radius: dialog.radius
        color: ShellTheme.panelColor
    }

    SupportWebDialogState {
        id: chat
    }

    contentItem: Item {
        clip: true

        Item {
            id: header

            objectName: "supportHeader"
            width: parent.width
            height: 42 + 24

            TovraLogo {
                id: logo

                x: 16
                anchors.verticalCenter: parent.verticalCenter
                size: 42
                padding: 7
            }

            Label {
                objectName: "supportTitle"
                anchors.left: logo.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: ShellTexts.tx("在线客服", "Support")
                font.weight: 700
                font.pixelSize: ShellTexts.px(16)
                color: ShellTheme.onSurface
            }

            RoundIconButton {
                objectName: "supportClose"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                iconColor: ShellTheme.onSurfaceVariant
                tooltip: ShellTexts.tx("关闭", "Close")
                pressAction: () => dialog.close()
            }
        }

        Item {
            id: bar

            anchors.top: header.bottom
            width: parent.width
            height: busy ? 2 : 1
            // An error ends the load: its pane shows, not a bar stuck at the
            // progress the load had reached.
            readonly property bool busy: chat.progress > 0 && chat.progress < 100 && chat.errorText.length === 0

            ProgressBar {
                objectName: "supportProgress"
                anchors.fill: parent
                visible: bar.busy
                from: 0
                to: 100
                value: chat.progress
            }

            Rectangle {
                anchors.fill: parent
                visible: !bar.busy
                color: ShellTheme.lineColor
            }
        }

        Item {
            id: content

            objectName: "supportContent"
            anchors.top: bar.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            // Which of the four the dialog shows.
            readonly property string shown: !chat.browserAvailable ? "unsupported"
                                          : chat.errorText.length > 0 ? "error"
                                          : !chat.initialised ? "starting" : "page"

            WebPageLoader {
                id: browser

                objectName: "supportBrowser"
                anchors.fill: parent
                visible: content.shown === "page"
                source: "qrc:/Tovra/Pages/Brand/EmbeddedWebPage.qml"
                url: chat.pageAddress
                onStatusChanged: {
                    if (status === Loader.Ready) {
                        page.pageState = chat;
                        chat.pageCreated();
                    } else if (status === Loader.Error) {
                        chat.pageFailed("the embedded browser could not be created");
                    }
                }
            }

            SupportLoadingOverlay {
                objectName: "supportOverlay"
                anchors.fill: parent
                visible: content.shown === "starting" || (content.shown === "page" && chat.progress < 100)
                progress: chat.progress
            }

            SupportUnavailablePane {
                objectName: "supportPane"
                anchors.fill: parent
                visible: content.shown === "unsupported" || content.shown === "error"
                message: content.shown === "unsupported"
                         ? ShellTexts.tx("当前平台暂不支持内嵌客服页面", "Inline support is unavailable here.")
                         : chat.errorText
                openAction: chat.openable ? () => chat.openExternally() : null
            }
        }

        // The page reaches into the card's bottom corners, which a clip
        // would leave square.
        RoundedBottomCut {
            objectName: "supportContentCut"
            anchors.fill: content
            target: content
            radius: dialog.radius
        }

        // The card's outline, over its content: antialiased along the
        // rounding, where the picture's rows end on whole pixels.
        Rectangle {
            objectName: "supportOutline"
            anchors.fill: parent
            radius: dialog.radius
            color: "transparent"
            border.width: 1
            border.color: ShellTheme.lineColor
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Auth
import Tovra.Pages.Home
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Settings
import Tovra.Pages.Checkout
import Tovra.Pages.AccountPage
import Tovra.Pages

// The signed-in frame's sidebar: the brand, the page entries, the way
// to support and, when wide and known, the signed-in e-mail address. It keeps
// no state: the shell hands it the page shown and turns a chosen entry
// (`pageSelected`) or the support entry (`supportRequested`) into action.
Item {
    id: sidebar

    // The shell's list of pages, an entry for each, and the number (the
    // place in that list) of the page shown.
    property ShellPageList pages: null
    property int page: 0
    // The signed-in e-mail address; anything but a non-empty text is none.
    property var email: null
    property bool wide: true

    // An entry was tapped, also the one of the page already shown.
    signal pageSelected(int page)
    signal supportRequested

    readonly property bool emailKnown: typeof email === "string" && email.length > 0
    readonly property bool dark: ShellTheme.dark

    width: wide ? 204 : 78

    Rectangle {
        anchors.fill: parent
        color: ShellTheme.atOpacity(ShellTheme.sidebarColor, sidebar.dark ? 0.88 : 0.78)
    }

    // The sheen from the top-left to the bottom-right corner, painted once
    // into a picture the sidebar's size: a rotated gradient clipped to the
    // sidebar cost more than the rest of the window together for every
    // frame drawn (a connected home page's pulse draws many a second).
    ShellBox {
        objectName: "sidebarSheen"
        anchors.fill: parent
        stops: [
            { position: 0, color: sidebar.dark ? ShellTheme.atOpacity("#1B2430", 0.94) : ShellTheme.atOpacity("white", 0.92) },
            { position: 1, color: sidebar.dark ? ShellTheme.atOpacity("#17202B", 0.82) : ShellTheme.atOpacity("#F3FAF7", 0.62) }
        ]
    }

    Rectangle {
        objectName: "sidebarBorder"
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: ShellTheme.atOpacity(ShellTheme.lineColor, sidebar.dark ? 0.42 : 0.58)
    }

    ColumnLayout {
        id: column

        objectName: "sidebarColumn"
        anchors.fill: parent
        anchors.topMargin: 24
        anchors.bottomMargin: 24
        anchors.leftMargin: sidebar.wide ? 18 : 12
        anchors.rightMargin: sidebar.wide ? 18 : 12
        spacing: 0

        Item {
            objectName: "brandRow"
            Layout.fillWidth: true
            Layout.preferredHeight: logo.height

            TovraLogo {
                id: logo

                objectName: "sidebarLogo"
                size: 46
                width: size
                height: size
                x: sidebar.wide ? 0 : (parent.width - width) / 2
            }

            Text {
                objectName: "brandName"
                visible: sidebar.wide
                anchors.left: logo.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.verticalCenter: logo.verticalCenter
                font.pixelSize: ShellTexts.px(21)
                font.weight: Font.Bold
                color: ShellTheme.onSurface
                text: "tovra"
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        Repeater {
            model: sidebar.pages ? sidebar.pages.pages : []
            delegate: NavItem {
                required property int index
                required property var modelData

                objectName: "sidebarPage" + index
                Layout.fillWidth: true
                Layout.topMargin: index === 0 ? 30 : 0
                icon: modelData.icon
                label: modelData.label
                selected: sidebar.page === index
                wide: sidebar.wide
                onTapped: sidebar.pageSelected(index)
            }
        }

        Item {
            Layout.fillHeight: true
        }

        SidebarSupportItem {
            objectName: "sidebarSupport"
            Layout.fillWidth: true
            wide: sidebar.wide
            onSupportRequested: sidebar.supportRequested()
        }

        Item {
            objectName: "accountBox"
            visible: sidebar.wide && sidebar.emailKnown
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.preferredHeight: Math.max(verifiedIcon.implicitHeight, emailText.implicitHeight) + 20

            ShellBoxShadow {
                anchors.fill: parent
                radius: accountFrame.radius
                recipe: ShellTheme.microShadow
            }

            Rectangle {
                id: accountFrame

                anchors.fill: parent
                radius: 18
                color: ShellTheme.atOpacity(ShellTheme.glassFillColor, 0.7)
                border.width: 1
                border.color: ShellTheme.atOpacity(ShellTheme.lineColor, 0.48)

                Text {
                    id: verifiedIcon

                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: "Material Icons"
                    font.pixelSize: 16
                    text: "verified_user"
                    color: ShellTheme.brandGreen
                }

                Text {
                    id: emailText

                    objectName: "accountEmail"
                    anchors.left: verifiedIcon.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: ShellTexts.px(12)
                    font.weight: Font.Bold
                    color: ShellTheme.onSurface
                    // The address is outside input: shown as it is, never
                    // read as markup.
                    textFormat: Text.PlainText
                    text: sidebar.emailKnown ? sidebar.email : ""
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }
}

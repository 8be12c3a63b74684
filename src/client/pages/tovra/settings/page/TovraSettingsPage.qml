import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings
import "qrc:/Tovra/Pages/Brand/dialog/dialogs.js" as Dialogs

// The settings tab: five panes that replace each other in place (the main
// list, language, appearance, custom rules, diagnostics). The stored settings
// are read once the first frame is up; until then the main pane shows a
// progress indicator. Everything it changes goes through its backend.
Item {
    id: page

    property var clientConfig: ({})
    property bool refreshing: false
    // Where a pane draws what is large or changes often, over the frame's
    // still picture; none draws it in place.
    property Item stage: null

    signal refresh
    signal changePassword
    signal signOut

    readonly property SettingsPageModel settings: backend

    SettingsPageModel {
        id: backend
    }

    Component.onCompleted: Qt.callLater(backend.start)

    function confirmLogout() {
        return Dialogs.showDialog(Qt.resolvedUrl("LogoutDialog.qml"), page, {}).then(confirmed => {
            if (confirmed === true)
                page.signOut();
        });
    }

    function languageLabel(row) {
        if (row === 2)
            return "English";
        if (row === 1)
            return ShellTexts.tx("繁体中文", "Traditional Chinese", "繁體中文");
        return ShellTexts.tx("中文", "Simplified Chinese");
    }
    function themeModeLabel(mode) {
        if (mode === 0)
            return ShellTexts.tx("系统", "System");
        if (mode === 2)
            return ShellTexts.tx("夜晚", "Dark");
        return ShellTexts.tx("白天", "Light");
    }

    Loader {
        anchors.fill: parent
        sourceComponent: backend.pane === "language" ? languagePane
                       : backend.pane === "appearance" ? appearancePane
                       : backend.pane === "rules" ? rulesPane
                       : backend.pane === "diagnostics" ? diagnosticsPane : mainPane
    }

    Component {
        id: mainPane
        Item {
            PageHeader {
                id: header
                width: parent.width
                title: ShellTexts.tx("设置", "Settings")
                action: RoundIconButton {
                    objectName: "settingsRefresh"
                    framed: true
                    tooltip: ShellTexts.lx("刷新配置")
                    iconName: "refresh"
                    pressAction: backend.ready && !page.refreshing ? () => page.refresh() : null
                }
            }
            BusyIndicator {
                objectName: "settingsLoading"
                visible: !backend.ready
                anchors.centerIn: parent
            }
            ScrollView {
                id: scroll
                visible: backend.ready
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                contentWidth: availableWidth
                clip: true
                ScrollBar.vertical: ShellScrollBar {}

                Column {
                    x: Math.max(0, (scroll.availableWidth - width) / 2)
                    width: Math.min(448, scroll.availableWidth)
                    bottomPadding: 84

                    SettingsSection {
                        SettingActionRow {
                            objectName: "officialWebsite"
                            iconName: "public"
                            title: ShellTexts.tx("访问官网", "Official Website")
                            tapAction: () => backend.openConfiguredUrl(page.clientConfig.officialUrl ?? null,
                                                                       ShellTexts.lx("官方网站暂未配置"))
                        }
                    }
                    SettingsSection {
                        title: ShellTexts.tx("外观", "Appearance")
                        SettingActionRow {
                            objectName: "languageRow"
                            iconName: "translate"
                            title: ShellTexts.tx("语言", "Language")
                            subtitle: page.languageLabel(backend.languageRow)
                            tapAction: () => backend.setPane("language")
                        }
                        SettingsDivider {}
                        SettingActionRow {
                            objectName: "appearanceRow"
                            iconName: "palette"
                            title: ShellTexts.tx("界面外观", "Interface")
                            subtitle: page.themeModeLabel(backend.themeMode)
                            tapAction: () => backend.setPane("appearance")
                        }
                    }
                    SettingsSection {
                        title: ShellTexts.tx("快捷启动", "Quick Launch")
                        SettingSwitch {
                            switchName: "autoLaunchSwitch"
                            iconName: "rocket_launch"
                            title: ShellTexts.tx("开机自启", "Launch at startup")
                            value: backend.autoLaunch
                            changeAction: backend.autoLaunchBusy ? null : value => backend.toggleAutoLaunch(value)
                        }
                    }
                    CustomRulesCard {
                        platformOwner: backend
                        openAction: () => backend.setPane("rules")
                    }
                    SettingsSection {
                        title: ShellTexts.tx("路由", "Routing")
                        SettingSwitch {
                            switchName: "dnsOverrideSwitch"
                            iconName: "dns"
                            title: ShellTexts.tx("DNS 覆写", "DNS Override")
                            value: backend.overrideDns
                            changeAction: value => backend.toggleDnsOverride()
                        }
                        SettingsDivider {}
                        SettingSwitch {
                            switchName: "allowLanSwitch"
                            iconName: "lan"
                            title: ShellTexts.tx("允许局域网连接", "Allow LAN")
                            value: backend.allowLan
                            changeAction: value => backend.setAllowLan(value)
                        }
                        SettingsDivider {}
                        LanAddressRow {
                            iconName: "router"
                            title: ShellTexts.tx("局域网地址", "LAN Address")
                            subtitle: backend.allowLan ? ShellTexts.tx("同网设备填入这个地址", "Use on LAN devices")
                                                       : ShellTexts.tx("开启后可用", "Enable LAN first")
                            address: backend.lanAddress
                            copyAction: () => backend.copyLanAddress()
                        }
                    }
                    SettingsSection {
                        title: ShellTexts.tx("服务入口", "Services")
                        SettingActionRow {
                            objectName: "joinGroup"
                            iconName: "forum"
                            title: ShellTexts.tx("加入群聊", "Join Group")
                            subtitle: page.clientConfig.groupUrl ?? ShellTexts.lx("未配置群聊链接")
                            tapAction: () => backend.openConfiguredUrl(page.clientConfig.groupUrl ?? null,
                                                                       ShellTexts.lx("群聊链接暂未配置"))
                        }
                        SettingsDivider {}
                        SettingActionRow {
                            objectName: "windowsDiagnostics"
                            iconName: "health_and_safety"
                            title: ShellTexts.lx("Windows 兼容诊断")
                            subtitle: ShellTexts.lx("核心、后台服务、签名与安全软件排障")
                            tapAction: () => backend.setPane("diagnostics")
                        }
                    }
                    SettingsSection {
                        title: ShellTexts.tx("账户", "Account")
                        SettingActionRow {
                            objectName: "changePassword"
                            iconName: "lock_reset"
                            title: ShellTexts.tx("修改密码", "Change Password")
                            subtitle: ShellTexts.tx("修改后需要重新登录", "Sign in again after change")
                            tapAction: () => page.changePassword()
                        }
                    }
                    DangerButton {
                        objectName: "signOut"
                        width: parent.width
                        iconName: "logout"
                        text: ShellTexts.tx("退出登录", "Log Out")
                        pressAction: () => page.confirmLogout()
                    }
                }
            }
        }
    }

    Component {
        id: languagePane
        Column {
            TovraSubPageHeader {
                width: parent.width
                title: ShellTexts.tx("语言", "Language")
                backAction: () => backend.setPane("main")
            }
            SettingsSection {
                id: languageSection
                width: Math.min(448, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    id: languageChoices
                    model: 3
                    SettingChoiceRow {
                        required property int index
                        objectName: "languageChoice" + index
                        cornerRadius: languageSection.cardRadius
                        first: index === 0
                        last: index === languageChoices.count - 1
                        label: page.languageLabel(index)
                        selected: backend.languageRow === index
                        tapAction: () => backend.setLanguageRow(index)
                    }
                }
            }
        }
    }

    Component {
        id: appearancePane
        Column {
            TovraSubPageHeader {
                width: parent.width
                title: ShellTexts.tx("界面外观", "Interface")
                backAction: () => backend.setPane("main")
            }
            SettingsSection {
                id: themeSection
                width: Math.min(448, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                Repeater {
                    id: themeChoices
                    model: 3
                    SettingChoiceRow {
                        required property int index
                        objectName: "themeChoice" + index
                        cornerRadius: themeSection.cardRadius
                        first: index === 0
                        last: index === themeChoices.count - 1
                        label: page.themeModeLabel(index)
                        selected: backend.themeMode === index
                        tapAction: () => backend.setThemeMode(index)
                    }
                }
            }
        }
    }

    Component {
        id: rulesPane
        CustomRulesPage {
            platformOwner: backend
            stage: page.stage
            backAction: () => backend.setPane("main")
        }
    }

    Component {
        id: diagnosticsPane
        DiagnosticsPane {
            platformOwner: backend
            backAction: () => backend.setPane("main")
        }
    }
}

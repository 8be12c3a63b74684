import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The custom rules on the settings page's main list: how many there are; a
// tap opens the rules pane.
SettingsSection {
    id: card

    property SettingsPageModel platformOwner
    property var openAction: null

    title: ShellTexts.tx("订阅与配置", "Subscription & Config")

    CustomRulesModel {
        id: rules
        settings: card.platformOwner
        Component.onCompleted: Qt.callLater(rules.start)
    }

    SettingActionRow {
        objectName: "customRules"
        iconName: "rule"
        accentColor: ShellTheme.actionBlue
        title: ShellTexts.tx("自定义规则", "Custom Rules")
        subtitle: rules.loading ? ShellTexts.tx("正在读取自定义规则", "Loading custom rules")
                : rules.count === 0 ? ShellTexts.tx("自定义规则", "Custom rules")
                : ShellTexts.tx(rules.count + " 条自定义规则", rules.count + " custom rules")
        tapAction: card.openAction
    }
}

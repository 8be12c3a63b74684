import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage

// A summary card: a row with icon, title, subtitle and an optional action
// button, then the metrics.
SettingsSection {
    id: panel

    property string iconName
    property color accentColor: ShellTheme.brandGreen
    property string heading
    property string subtitle
    property var metrics: []
    property Item actionButton: null

    title: panel.heading

    PlainListTile {
        enabled: true
        iconName: panel.iconName
        accentColor: panel.accentColor
        title: panel.heading
        subtitle: panel.subtitle
        trailing: panel.actionButton
    }
    SettingsDivider {}
    AccountMetricsBlock {
        metrics: panel.metrics
    }
}

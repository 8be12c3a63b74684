import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// What the rule list shows while it holds no rule.
RowLayout {
    spacing: 10

    Text {
        Layout.alignment: Qt.AlignTop
        font.family: "Material Icons"
        font.pixelSize: 20
        text: "inbox"
        color: ShellTheme.actionTextColor
    }

    Label {
        objectName: "emptyRuleText"
        Layout.fillWidth: true
        text: ShellTexts.rx("暂无自定义规则，可以用上方快速添加或批量导入。")
        wrapMode: Text.Wrap
        font.pixelSize: ShellTexts.px(13)
        color: ShellTheme.onSurfaceVariant
    }
}

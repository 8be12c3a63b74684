import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The whole of one rule: its type, what it matches, its policy, the rule line
// (selectable, to copy it) and the sentence that explains it. A tap outside
// closes it, as does its one button. Opened by RuleRow.openDetails.
TovraDialogFrame {
    id: dialog

    readonly property RuleTexts ruleTexts: RuleTexts {}

    property string typeKeyword
    // Texts, or null when the rule has none.
    property var matchText: null
    property var target: null
    property string explanation
    property string ruleLine

    iconName: "rule_folder"
    accentColor: ShellTheme.brandGreen
    maxWidth: 460
    bodyMaxHeight: 420

    ColumnLayout {
        id: body

        width: parent.width
        spacing: 10

        RuleDetailItem {
            objectName: "detailType"
            Layout.fillWidth: true
            label: ShellTexts.rx("类型")
            value: dialog.typeKeyword
        }

        RuleDetailItem {
            objectName: "detailMatch"
            Layout.fillWidth: true
            label: ShellTexts.rx("匹配")
            value: ruleTexts.detailMatch(dialog.matchText)
        }

        RuleDetailItem {
            objectName: "detailPolicy"
            Layout.fillWidth: true
            label: ShellTexts.rx("策略")
            value: ruleTexts.detailTarget(dialog.target)
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: lineEdit.implicitHeight + 20
            radius: 12
            color: ShellTheme.fieldColor
            border.width: 1
            border.color: ShellTheme.lineColor

            TextEdit {
                id: lineEdit

                objectName: "detailLine"
                x: 12
                y: 10
                width: parent.width - 24
                text: RuleViews.detailShown(dialog.ruleLine)
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: ShellTexts.px(13)
                color: ShellTheme.onSurface
                selectionColor: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.35)
                selectedTextColor: ShellTheme.onSurface
            }
        }

        Label {
            objectName: "detailExplanation"
            Layout.fillWidth: true
            visible: dialog.explanation.trim().length > 0
            text: RuleViews.detailShown(dialog.explanation)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: ShellTexts.px(12)
            color: ShellTheme.onSurfaceVariant
        }
    }

    actions: [
        Button {
            objectName: "detailClose"
            font.pixelSize: ShellTexts.px(14)
            flat: true
            Material.foreground: ShellTheme.brandTextColor
            text: ShellTexts.rx("关闭")
            onClicked: dialog.close()
        }
    ]
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// One stored rule on one line: its type in the policy's colour, what it
// matches above the rule line, the policy, and two actions: the details
// dialog and delete (at once, without asking).
Item {
    id: row

    readonly property RuleTexts ruleTexts: RuleTexts {}

    // The rule as RuleViews' ruleViewData.
    property var rule: ({})

    readonly property var texts: ruleTexts.rule(rule)

    signal deleteRequested()

    // The detail dialog with the rule's parts as the table reads them.
    function openDetails() {
        const dialog = detailDialog.createObject(row, {
            title: ShellTexts.rx("规则详情"),
            typeKeyword: texts.type,
            matchText: texts.matchText,
            explanation: texts.explanation,
            ruleLine: texts.rawValue,
            target: texts.targetValue
        });
        dialog.open();
        return dialog;
    }

    implicitWidth: 480
    implicitHeight: Math.max(48, lines.implicitHeight + 12)

    Component {
        id: detailDialog

        RuleDetailDialog {}
    }

    RowLayout {
        anchors.fill: parent
        spacing: 10

        Rectangle {
            objectName: "ruleTypeBadge"
            Layout.minimumWidth: 76
            implicitWidth: typeLabel.implicitWidth + 16
            implicitHeight: 26
            radius: 8
            color: ShellTheme.atOpacity(row.texts.targetColor, 0.10)
            border.width: 1
            border.color: ShellTheme.atOpacity(row.texts.targetColor, 0.28)

            Label {
                id: typeLabel

                objectName: "ruleType"
                anchors.centerIn: parent
                text: row.texts.type
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.Bold
                color: row.texts.targetColor
            }
        }

        ColumnLayout {
            id: lines

            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "ruleMatch"
                Layout.fillWidth: true
                text: row.texts.matchLine
                // Rule texts are the user's: never read as markup.
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }

            Label {
                objectName: "ruleLine"
                Layout.fillWidth: true
                text: row.texts.rawLine
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 11
                font.weight: Font.Bold
                color: ShellTheme.onSurfaceVariant
            }
        }

        Rectangle {
            objectName: "ruleTargetPill"
            Layout.maximumWidth: 140
            implicitWidth: targetLabel.implicitWidth + 18
            implicitHeight: 24
            radius: height / 2
            color: ShellTheme.atOpacity(row.texts.targetColor, 0.12)

            Label {
                id: targetLabel

                objectName: "ruleTargetLabel"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 18)
                text: row.texts.targetLabel
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: row.texts.targetColor
            }
        }

        ToolButton {
            objectName: "ruleDetailsButton"
            font.family: "Material Icons"
            font.capitalization: Font.MixedCase
            font.pixelSize: 20
            text: "info_outline"
            ToolTip.visible: hovered
            ToolTip.text: ShellTexts.rx("查看详情")
            onClicked: row.openDetails()
        }

        ToolButton {
            objectName: "ruleDeleteButton"
            font.family: "Material Icons"
            font.capitalization: Font.MixedCase
            font.pixelSize: 20
            text: "delete_outline"
            ToolTip.visible: hovered
            ToolTip.text: ShellTexts.rx("删除")
            onClicked: row.deleteRequested()
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings
import "qrc:/Tovra/Pages/Brand/dialog/dialogs.js" as Dialogs

// One stored rule on one line: its type in the policy's colour, what it
// matches above the rule line, the policy, and two actions: the details
// dialog and delete (at once, without asking).
//
// A long list scrolls many rows by, so a row holds as little as its look
// allows: anchors in place of layouts, its texts read once and shown as
// plain texts (a styled label costs the style's lookups in each), and the two
// actions drawn as their glyphs until the pointer comes over the row, when
// the real tool buttons (hover and press feedback) take their place.
Item {
    id: row

    // The rule as RuleViews' ruleViewData.
    property var rule: ({})

    readonly property var texts: RuleViews.ruleTexts(rule ?? {}, ShellLocale.isEnglish,
                                                     ShellLocale.isTraditionalChinese)

    signal deleteRequested()

    // The detail dialog with the rule's parts as the table reads them; the
    // dialog, once made.
    function openDetails() {
        let made = null;
        Dialogs.showDialog(Qt.resolvedUrl("RuleDetailDialog.qml"), row, {
            title: ShellTexts.rx("规则详情"),
            typeKeyword: texts.type,
            matchText: texts.matchText,
            explanation: texts.explanation,
            ruleLine: texts.rawValue,
            target: texts.targetValue
        }, dialog => made = dialog);
        return made;
    }

    implicitWidth: 480
    implicitHeight: Math.max(48, lines.implicitHeight + 12)

    HoverHandler {
        id: pointer
    }

    Rectangle {
        id: badge

        objectName: "ruleTypeBadge"
        anchors.verticalCenter: parent.verticalCenter
        // Whole pixels, as a layout gives them.
        width: Math.ceil(Math.max(76, typeLabel.implicitWidth + 16))
        height: 26
        radius: 8
        color: ShellTheme.atOpacity(row.texts.targetColor, 0.10)
        border.width: 1
        border.color: ShellTheme.atOpacity(row.texts.targetColor, 0.28)

        Text {
            id: typeLabel

            objectName: "ruleType"
            anchors.centerIn: parent
            text: row.texts.type
            textFormat: Text.PlainText
            font.pixelSize: ShellTexts.px(11)
            font.weight: Font.Bold
            color: row.texts.targetColor
        }
    }

    Column {
        id: lines

        anchors.left: badge.right
        anchors.leftMargin: 10
        anchors.right: pill.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "ruleMatch"
            width: parent.width
            // The colour a label of the style takes, from the row's one
            // look-up of the style.
            color: enabled ? row.Material.foreground : row.Material.hintTextColor
            text: row.texts.matchLine
            // Rule texts are the user's: never read as markup.
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: ShellTexts.px(14)
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "ruleLine"
            width: parent.width
            text: row.texts.rawLine
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: ShellTexts.px(11)
            font.weight: Font.Bold
            color: ShellTheme.onSurfaceVariant
        }
    }

    Rectangle {
        id: pill

        objectName: "ruleTargetPill"
        anchors.right: details.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: Math.ceil(Math.min(140, targetLabel.implicitWidth + 18))
        height: 24
        radius: height / 2
        color: ShellTheme.atOpacity(row.texts.targetColor, 0.12)

        Text {
            id: targetLabel

            objectName: "ruleTargetLabel"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 18)
            text: row.texts.targetLabel
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font.pixelSize: ShellTexts.px(12)
            font.weight: Font.DemiBold
            color: row.texts.targetColor
        }
    }

    RuleRowAction {
        id: details

        objectName: "ruleDetailsButton"
        anchors.right: remove.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        live: pointer.hovered
        glyph: "info_outline"
        ink: row.Material.foreground
        touchTarget: row.Material.touchTarget
        tip: ShellTexts.rx("查看详情")
        onActivated: row.openDetails()
    }

    RuleRowAction {
        id: remove

        objectName: "ruleDeleteButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        live: pointer.hovered
        glyph: "delete_outline"
        ink: row.Material.foreground
        touchTarget: row.Material.touchTarget
        tip: ShellTexts.rx("删除")
        onActivated: row.deleteRequested()
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// In place of the content field for the final rule: it needs no content, and
// unmatched traffic takes the policy named here.
Rectangle {
    id: card

    readonly property RuleTexts ruleTexts: RuleTexts {}

    property string policyLabel

    implicitWidth: 320
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: ShellTheme.fieldColor
    border.width: 1
    border.color: ShellTheme.lineColor

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Text {
            Layout.alignment: Qt.AlignTop
            font.family: "Material Icons"
            font.pixelSize: 20
            text: "flag"
            color: ShellTheme.brandTextColor
        }

        Label {
            objectName: "finalText"
            Layout.fillWidth: true
            text: ruleTexts.finalCardText(card.policyLabel)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: ShellTexts.px(13)
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The head of the stored rules: a list icon, the title and, at the right
// end, a pill with the number of rules.
RowLayout {
    id: header

    property int count: 0

    spacing: 10

    Text {
        font.family: "Material Icons"
        font.pixelSize: 20
        text: "format_list_bulleted"
        color: ShellTheme.actionTextColor
    }

    Label {
        objectName: "ruleListTitle"
        Layout.fillWidth: true
        text: ShellTexts.rx("已添加规则")
        font.pixelSize: ShellTexts.px(15)
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }

    Rectangle {
        objectName: "ruleCountPill"
        implicitWidth: countLabel.implicitWidth + 20
        implicitHeight: countLabel.implicitHeight + 8
        radius: height / 2
        color: ShellTheme.atOpacity(ShellTheme.actionBlue, 0.10)

        Label {
            id: countLabel

            objectName: "ruleCount"
            anchors.centerIn: parent
            text: ShellTexts.tx(header.count + " 条", header.count + " rules", header.count + " 條")
            font.pixelSize: ShellTexts.px(12)
            font.weight: Font.DemiBold
            color: ShellTheme.actionTextColor
        }
    }
}

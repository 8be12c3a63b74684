import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The head of the rule editor: its title and the two modes, the quick builder
// ("快速", advanced off) and the importer ("高级", advanced on).
RowLayout {
    id: header

    property bool advanced: false

    // advanced: the mode that was tapped (also when it is the current one).
    signal modeSelected(bool advanced)

    spacing: 10

    Text {
        font.family: "Material Icons"
        font.pixelSize: 20
        text: "edit_note"
        color: ShellTheme.brandTextColor
    }

    Label {
        objectName: "editorTitle"
        Layout.fillWidth: true
        text: ShellTexts.rx("规则编辑")
        font.pixelSize: ShellTexts.px(15)
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }

    RuleModeButton {
        objectName: "quickMode"
        label: ShellTexts.rx("快速")
        selected: !header.advanced
        onTapped: header.modeSelected(false)
    }

    RuleModeButton {
        objectName: "advancedMode"
        label: ShellTexts.rx("高级")
        selected: header.advanced
        onTapped: header.modeSelected(true)
    }
}

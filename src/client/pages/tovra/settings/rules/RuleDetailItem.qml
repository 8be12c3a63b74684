import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// One labelled value of the rule details: the label in a narrow column of
// its own, the value in bold beside it.
RowLayout {
    property string label
    property string value

    spacing: 12

    Label {
        objectName: "detailLabel"
        Layout.preferredWidth: 64
        Layout.alignment: Qt.AlignTop
        text: parent.label
        elide: Text.ElideRight
        font.pixelSize: ShellTexts.px(12)
        font.weight: Font.DemiBold
        color: ShellTheme.onSurfaceVariant
    }

    Label {
        objectName: "detailValue"
        Layout.fillWidth: true
        text: parent.value
        // Rule texts are the user's: never read as markup.
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: ShellTexts.px(13)
        font.weight: Font.Bold
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// A titled group of rows on a glass card (corner radius 26), stretched to
// the full width, always followed by a gap of 22. Without a title the card
// comes first.
Column {
    id: section

    property string title
    // The card's corners; a row at its top or bottom rounds its own with them.
    readonly property real cardRadius: 26
    // The rows, top to bottom at the card's width.
    default property alias rows: rowColumn.data

    width: parent ? parent.width : implicitWidth
    bottomPadding: 22

    Label {
        objectName: "sectionTitle"
        visible: section.title.length > 0
        leftPadding: 4
        bottomPadding: 10
        width: section.width
        text: section.title
        textFormat: Text.PlainText
        font.pixelSize: ShellTexts.px(13)
        font.weight: 700
        font.letterSpacing: 0
        color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.82)
        elide: Text.ElideRight
    }

    TovraGlassSurface {
        objectName: "sectionCard"
        width: section.width
        height: rowColumn.implicitHeight
        radius: section.cardRadius

        Column {
            id: rowColumn

            width: parent.width
        }
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// A settings row that leads somewhere: icon, title, optional subtitle and a
// chevron; a tap runs `tapAction`.
PlainListTile {
    id: row

    trailing: Label {
        text: "chevron_right"
        font.family: "Material Icons"
        font.pixelSize: 22
        color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.7)
    }
}

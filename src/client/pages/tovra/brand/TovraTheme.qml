import QtQuick
import QtQuick.Controls.Material
import Tovra.Pages.Brand

// Everything inside draws in the shell's theme: the controls' style and
// palette take the colours ShellTheme derives from the application theme in
// effect, so a change of theme mode repaints the whole subtree. It draws
// nothing of its own.
Item {
    id: scope

    default property alias content: holder.data

    Material.theme: ShellTheme.dark ? Material.Dark : Material.Light
    Material.primary: ShellTheme.primary
    Material.accent: ShellTheme.primary
    Material.background: ShellTheme.scaffoldBackground
    Material.foreground: ShellTheme.onSurface

    palette.window: ShellTheme.scaffoldBackground
    palette.windowText: ShellTheme.onSurface
    palette.base: ShellTheme.surface
    palette.alternateBase: ShellTheme.surfaceContainerHighest
    palette.text: ShellTheme.onSurface
    palette.button: ShellTheme.surface
    palette.buttonText: ShellTheme.onSurface
    palette.highlight: ShellTheme.primary
    palette.placeholderText: ShellTheme.onSurfaceVariant
    palette.mid: ShellTheme.dividerColor
    palette.toolTipBase: ShellTheme.surface
    palette.toolTipText: ShellTheme.onSurface

    Item {
        id: holder
        anchors.fill: parent
    }
}

pragma Singleton
import QtQml
import Tovra.Pages.Brand

// The shell's texts in the locale in force (see shell_locale.h), and their
// sizes. Each text function reads ShellLocale.locale first: a binding that
// calls it then depends on the locale and is evaluated again when it
// changes.
QtObject {
    // A design text size in pixels at the text scale the client renders at:
    // every text of the shell and its pages takes its pixel size from here,
    // so a change of the text-scale setting or of the desktop's scale
    // resizes them all at once. Whole (a font's pixel size is) and at least
    // 1; icon glyphs keep their size.
    //   Text { font.pixelSize: ShellTexts.px(15) }
    function px(size) {
        return Math.max(1, Math.round(size * ShellTheme.textScale))
    }

    function tx(simplified, english, traditional) {
        void ShellLocale.locale
        return ShellLocale.tx(simplified, english, traditional ?? "")
    }

    function lx(simplified) {
        void ShellLocale.locale
        return ShellLocale.lx(simplified)
    }

    function rx(simplified) {
        void ShellLocale.locale
        return ShellLocale.rx(simplified)
    }
}

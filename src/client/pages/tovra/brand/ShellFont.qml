pragma Singleton
import QtQml
import Tovra.Pages.Brand

// The shell's text sizes at the text scale the client renders at: every
// text of the shell and its pages takes its pixel size from here, so a
// change of the text-scale setting or of the desktop's scale resizes them
// all at once. Icon glyphs keep their size.
//
//   Text { font.pixelSize: ShellFont.px(15) }
QtObject {
    // A design size in pixels at the current scale, whole (a font's pixel
    // size is) and at least 1.
    function px(size) {
        return Math.max(1, Math.round(size * ShellTheme.textScale))
    }
}

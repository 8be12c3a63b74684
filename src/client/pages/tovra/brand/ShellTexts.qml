pragma Singleton
import QtQml
import Tovra.Pages.Brand

// The shell's texts in the locale in force (see shell_locale.h). Each function
// reads ShellLocale.locale first: a binding that calls it then depends on the
// locale and is evaluated again when it changes.
QtObject {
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

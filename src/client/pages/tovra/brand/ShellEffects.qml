pragma Singleton
import QtQml

// Switches for the shell's costly effects. Blur is drawn only where the
// scene graph runs shaders (not under the software renderer) and while
// `blur` is on; with it off the glass surfaces show their translucent fill
// over what lies behind, unblurred. Whoever owns the view may turn it off
// (ShellEffects.blur = false), for slow machines or remote sessions.
QtObject {
    property bool blur: true
}

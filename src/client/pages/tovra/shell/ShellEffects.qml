pragma Singleton
import QtQml

// Switches for the shell's costly effects. Blur is drawn only where the
// scene graph runs shaders (not under the software renderer) and while
// `blur` is on; without it the glass surfaces show their translucent fill
// over what lies behind, unblurred.
QtObject {
    property bool blur: Qt.application.arguments.indexOf("--no-blur") < 0
}

pragma Singleton
import QtQml
import QtQuick

// Switches for the shell's costly effects. Blur is drawn only where the
// scene graph runs shaders (not under the software renderer) and while
// `blur` is on. With it off, the glass cards show their translucent fill
// over what lies behind, unblurred, and the dialogs' glass, whose text
// would read through, is veiled opaque in its own colour. Whoever owns the
// view may turn it off (ShellEffects.blur = false), for slow machines or
// remote sessions.
QtObject {
    property bool blur: true
    // What the shell's dialogs blur while the signed-in frame is shown: its
    // backdrop, sidebar and page, without what moves every frame above them
    // (the connect button's pulse) or the dialogs' own layers. It draws anew
    // only when something in it changes, so a blur of it can follow it
    // exactly and costs nothing while only the pulse moves. None while the
    // frame is not shown: the dialogs then blur the window's content.
    property Item backdrop: null
    // The modal dialog whose dim the frame draws into its still picture,
    // where it costs nothing per frame, in place of the dialog's own dim, a
    // fill of the whole window drawn again for every step of the pulse
    // under it; none when no dialog is open over the frame. One at a time:
    // a dialog opened over another keeps its own dim, which must lie over
    // the first dialog too.
    property QtObject veiledBy: null
}

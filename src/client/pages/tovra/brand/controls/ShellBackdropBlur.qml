import QtQuick
import Tovra.Pages.Brand

// What lies behind this item, blurred and clipped to the rounded rectangle
// of its size. `source` is the item behind (it must not contain this one);
// without it, with the blur switched off or under the software renderer it
// draws nothing, and the effects library is not even loaded.
Item {
    id: root

    property Item source: null
    property real sigma: 12
    property real radius: 0
    // Until the window's scene graph starts its graphics API is unknown:
    // no blur before then either.
    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software
                                    && GraphicsInfo.api !== GraphicsInfo.Unknown
    readonly property bool active: ShellEffects.blur && shaders && source !== null && width > 0 && height > 0
    // The source is the shell's still backdrop, which changes only when
    // something in it does: the blur follows it as it changes.
    readonly property bool still: source !== null && source === ShellEffects.backdrop
    // Whether the blurred picture is drawn: not before it has been made
    // once, nor while no blur is drawn at all.
    readonly property bool drawn: active && effect.item !== null && effect.item.shown

    Loader {
        id: effect

        anchors.fill: parent
        active: root.active
        source: root.active ? "ShellBlurEffect.qml" : ""
        onLoaded: {
            item.target = root;
        }
    }
}

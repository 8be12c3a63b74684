import QtQuick
import Tovra.Pages.Brand

// What `target` draws, drawn here instead, cut round at the bottom corners
// to `radius`: content that reaches into a card's rounded bottom corners
// (an embedded web page among it, which a clip cannot round). Lay it over
// the target, at its place and size; the target still takes the presses and
// keys in place. Under the software renderer, which draws no live pictures
// of the embedded page, the target is drawn as it is, square.
Item {
    id: cut

    property Item target: null
    property real radius: 0
    // Until the window's scene graph starts its graphics API is unknown.
    readonly property bool active: GraphicsInfo.api !== GraphicsInfo.Software
                                   && GraphicsInfo.api !== GraphicsInfo.Unknown && target !== null

    ShaderEffectSource {
        id: picture

        anchors.fill: parent
        sourceItem: cut.active ? cut.target : null
        hideSource: true
        live: true
        // Its rows top down, as the slices read them.
        textureMirroring: ShaderEffectSource.NoMirroring
        // Drawn at its own size, it needs no filtering.
        smooth: false
        // Its own square picture is not drawn, the cut one is; it stays
        // shown at no opacity, so that it keeps making the picture and
        // keeps its item out of the window.
        opacity: 0
    }

    RoundedBottomPicture {
        objectName: "cutPicture"
        anchors.fill: parent
        visible: cut.active
        source: picture
        radius: cut.radius
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// Draws, once, shortly after the window first shows, a few tiny scraps in
// the ways the signed-in frame, its dialogs and the connect button's pulse
// draw: into a picture of its own (a layer) and from there into another
// and into the window, sharp and smoothed, faded and not; boxes, text, the
// logo, a raised button. It must lie under an opaque view (the boot or
// sign-in view's backdrop), so nothing of it is seen.
//
// Why: a software OpenGL compiles a drawing routine for each new way of
// drawing (the shader, the blending, the picture's format and filtering)
// the first time it meets it, on the render thread, and the window waits
// for that thread at its next animation frame. Met for the first time when
// the frame first shows, or a notice or the pulse starts, these cost the
// user a visible stall of a fifth of a second; met here, one or two at a
// time while the sign-in view is still, they cost each frame a few tens of
// milliseconds where nothing moves. Each step is shown for two swapped
// frames (the first may have been made before it was set), then the next;
// after the last nothing of it is left in the scene.
Item {
    id: warmUp

    // The step shown, -1 before the first and steps.length after the last.
    property int step: -1
    readonly property bool done: step >= steps.length
    // Swapped frames seen since the step was set.
    property int swaps: 0
    // Whether it runs: only where the scene graph runs shaders (the
    // software renderer has nothing to compile; the graphics API is known
    // before the window's first frame, when the steps begin).
    property bool wanted: GraphicsInfo.api !== GraphicsInfo.Software

    readonly property list<Component> steps: [
        // An opaque fill in a picture, that picture drawn sharp into
        // another and that one into the window: the frame's still picture.
        Component { Nested { Rectangle { width: 9; height: 7; color: "white" } } },
        Component { Nested { Rectangle { width: 9; height: 7; color: "#80FFFFFF" } } },
        Component {
            Nested {
                ShellBox {
                    width: 13
                    height: 11
                    radius: 3
                    color: "#F0F4F8"
                    borderColor: "#40000000"
                    borderWidth: 1
                }
            }
        },
        Component { Nested { TovraLogo { size: 11 } } },
        Component { Nested { Label { text: "Tovra"; font.pixelSize: 12 } } },
        // A picture faded in a picture: an icon of a page fading in.
        Component { Nested { ShellBox { width: 13; height: 11; radius: 3; color: "#F0F4F8"; opacity: 0.5 } } },
        // A picture drawn into the window smoothed and faded (a dialog's
        // card as it grows in), sharp and faded (the pulse's halo) and
        // smoothed (its ring).
        Component {
            Item {
                width: 11
                height: 9
                layer.enabled: true
                layer.smooth: true
                opacity: 0.5
                scale: 0.9
                Rectangle { anchors.fill: parent; color: "#80FFFFFF" }
            }
        },
        Component {
            Item {
                width: 11
                height: 9
                layer.enabled: true
                opacity: 0.5
                Rectangle { anchors.fill: parent; color: "#80FFFFFF" }
            }
        },
        Component {
            Item {
                width: 11
                height: 9
                layer.enabled: true
                layer.smooth: true
                scale: 1.05
                Rectangle { anchors.fill: parent; color: "#80FFFFFF" }
            }
        },
        // A raised button in a picture: the actions of a notice's card.
        Component {
            Item {
                width: 80
                height: 48
                layer.enabled: true
                Button { highlighted: true; text: "OK" }
            }
        }
    ]

    // A picture in a picture, both drawn sharp, as the frame's still
    // backdrop lies in its still picture.
    component Nested: Item {
        default property alias content: inner.data
        width: 17
        height: 13
        layer.enabled: true
        Item {
            id: inner
            anchors.fill: parent
            layer.enabled: true
        }
    }

    function advance() {
        if (done || !wanted)
            return;
        if (step >= 0 && ++swaps < 2) {
            // Nothing else may ask for the second frame.
            Window.window.update();
            return;
        }
        swaps = 0;
        step += 1;
    }

    width: 80
    height: 48
    clip: true

    Connections {
        target: warmUp.Window.window
        enabled: !warmUp.done && warmUp.wanted
        function onFrameSwapped() {
            warmUp.advance();
        }
    }

    Loader {
        objectName: "warmUpStep"
        active: warmUp.step >= 0 && !warmUp.done
        sourceComponent: active ? warmUp.steps[warmUp.step] : null
    }
}

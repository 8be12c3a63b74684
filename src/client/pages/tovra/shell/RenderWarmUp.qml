import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Pages
import Tovra.Views

// Draws, once, shortly after the window first shows, the pieces the
// signed-in frame, its dialogs, its messages and the connect button's pulse
// are made of, in the ways the frame draws them: the frame's sidebar and
// backdrop in its still picture (a picture in a picture), the connect button
// with its pulse running on a stage above that picture, a dialog's card
// sharp, and smoothed, faded and grown as it enters, a message dialog and a
// toast as they fade in, and scraps for what a page holds (boxes, text, the
// logo, a raised button, a faded icon). Its pictures are as large as it is:
// fill the window with it, as the frame's pictures fill it (drawn from
// smaller ones, some of the frame's ways were still met anew). It must lie
// under an opaque view (the boot or sign-in view's backdrop), so nothing of
// it is seen.
//
// Why: a software OpenGL compiles a drawing routine for each new way of
// drawing (the shader, the blending, the formats and filtering of the
// pictures read and written) the first time it meets it, on the render
// thread, and the window waits for that thread at its next animation
// frame. Met for the first time when the frame first shows, or a notice or
// the pulse starts, these cost the user a visible stall of a fifth of a
// second; met here, a few at a time while the sign-in view is still, they
// cost a frame a few tens of milliseconds where nothing moves. Each step is
// shown for two swapped frames (the first may have been made before it was
// set), then the next; after the last nothing of it is left in the scene.
// A new piece of the frame, or a piece drawn a new way (another layer, a
// faded or smoothed picture, a glow), gets a step here: the user paths'
// count of the ways met after the sign-in view fails until it has one.
Item {
    id: warmUp

    // The step shown, -1 before the first and steps.length after the last.
    property int step: -1
    readonly property bool done: step >= steps.length
    // Swapped frames seen since the step was set.
    property int swaps: 0
    // Whether it may run: its owner turns it off once what lies over it
    // is no longer an opaque view of its own (the signed-in frame, which
    // is drawn as a picture); what step is left is then taken away and no
    // other drawn.
    property bool wanted: true
    // Whether it must wait: the window's owner holds it while the start-up
    // work that follows the first frame runs, since each frame it draws
    // holds the window's thread while a routine compiles, and that work
    // needs the thread.
    property bool held: false
    // Only where the scene graph runs shaders: the software renderer has
    // nothing to compile (the graphics API is known before the window's
    // first frame, when the steps begin).
    property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software
    readonly property bool running: wanted && !held && shaders && !done
    // The shell's list of pages, for the sidebar's entries.
    property ShellPageList pages: null

    readonly property list<Component> steps: [
        // An opaque fill in a picture, that picture drawn sharp into
        // another and that one into the window: the frame's still picture.
        // A few new ways at a time, so that no frame of it takes long.
        Component { Item { layer.enabled: true; Rectangle { width: 9; height: 7; color: "white" } } },
        Component { Nested {} },
        Component { Nested { Rectangle { width: 9; height: 7; color: "white" } } },
        Component { Nested { Rectangle { width: 9; height: 7; color: "#80FFFFFF" } } },
        Component {
            Nested {
                ShellBox {
                    width: 42 + 2 * margin
                    height: 42 + 2 * margin
                    radius: 16
                    color: "#2163C48B"
                    borderColor: "#85FFFFFF"
                    borderWidth: 1
                    shadows: [{ color: "#2463C48B", x: 0, y: 8, blur: 18, spread: 0 }]
                }
            }
        },
        Component { Nested { TovraLogo { size: 11 } } },
        Component { Nested { Label { text: "Tovra"; font.pixelSize: 12 } } },
        // A smoothed picture in a picture, as it is and faded.
        Component { Nested { Scrap { layer.smooth: true } } },
        Component { Nested { Scrap { opacity: 0.5 } } },
        // An opaque fill cut to a view, into the window and in a picture:
        // a text cursor in a field of the sign-in view or a page.
        Component { Cut {} },
        Component { Nested { Cut {} } },
        // A picture faded in a picture: an icon of a page fading in.
        Component { Nested { ShellBox { width: 13; height: 11; radius: 3; color: "#F0F4F8"; opacity: 0.5 } } },
        // The frame's still picture as the signed-in frame fills it: its
        // backdrop, and the sidebar with the entries of the shell's pages.
        Component { Nested { AppBackdrop { anchors.fill: parent } } },
        Component {
            Nested {
                Sidebar {
                    height: parent.height
                    pages: warmUp.pages
                    email: "tovra"
                }
            }
        },
        // The connect button, connected, in the still picture, its pulse's
        // circles on the stage above it (the halo faded, the ring smoothed
        // and grown), as the home page draws them while the pulse runs.
        Component { PulseOnStage {} },
        // A shell dialog's card drawn into the window: sharp, and smoothed,
        // faded and grown as it enters.
        Component { DialogCard {} },
        Component { DialogCard { layer.smooth: true; opacity: 0.5; scale: 0.9 } },
        // A message dialog of the window as it enters, and a toast fading in
        // and shown; the dark theme's toast is a frosted pane, a translucent
        // fill over a blurred picture. (The dialog's shadow is a box's
        // picture drawn into the window, as the sign-in view draws its own.)
        Component { CommonDialog { title: "tovra"; iconName: "info"; opacity: 0.5; scale: 0.9 } },
        Component { Item { NotifierCard { width: 300; text: "tovra"; opacity: 0.5 } } },
        Component { Item { NotifierCard { width: 300; text: "tovra" } } },
        Component { Item { FrostedCard { opacity: 0.5 } } },
        Component { Item { FrostedCard {} } },
        // A raised button in a picture: the actions of a notice's card.
        Component { Nested { Button { highlighted: true; focusPolicy: Qt.NoFocus; text: "OK" } } },
        // A web dialog's content drawn into a picture of its own and from
        // it, in slices cut round at the bottom, into the window.
        Component { CutScrap {} }
    ]

    // Content as a web dialog cuts it round at its bottom corners.
    component CutScrap: Item {
        width: 40
        height: 30
        Item {
            id: cutContent
            anchors.fill: parent
            Rectangle { anchors.fill: parent; color: "#80FFFFFF" }
            Label { text: "tovra"; font.pixelSize: 12 }
        }
        RoundedBottomCut {
            anchors.fill: cutContent
            target: cutContent
            radius: 12
        }
    }

    // A translucent fill in a picture of its own, drawn sharp unless told.
    component Scrap: Item {
        width: 11
        height: 9
        layer.enabled: true
        Rectangle { anchors.fill: parent; color: "#80FFFFFF" }
    }

    // An opaque fill, sharp-edged, in a view that cuts what it holds.
    component Cut: Item {
        width: 11
        height: 9
        clip: true
        Rectangle { width: 2; height: 12; color: "black" }
    }

    // A dark toast, its blurred picture of what lies behind stood in for by
    // a box's picture (both are pictures made on the processor).
    component FrostedCard: NotifierCard {
        width: 300
        text: "tovra"
        dark: true
        backdrop: Component {
            ShellBox {
                readonly property bool active: true
                color: "#303540"
            }
        }
    }

    // The connect button in a still picture and the stage above it.
    component PulseOnStage: Item {
        Nested {
            anchors.fill: parent
            ConnectButton {
                x: 16
                y: 16
                connected: true
                hasPlan: true
                stage: pulseStage
            }
        }
        FrameStage {
            id: pulseStage
            anchors.fill: parent
        }
    }

    // A shell dialog's card, kept as one picture as its frame keeps it: the
    // frosted surface with the header's tinted badge and the title.
    component DialogCard: Item {
        width: 320
        height: 180
        layer.enabled: true
        TovraLiquidDialogSurface {
            anchors.fill: parent
            anchors.margins: 24
            leftPadding: 22
            topPadding: 20
            ShellBox {
                width: 42 + 2 * margin
                height: 42 + 2 * margin
                radius: 16
                color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.13)
                borderColor: ShellTheme.atOpacity("white", 0.52)
                borderWidth: 1
                shadows: [{ color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.14), x: 0, y: 8, blur: 18, spread: 0 }]
            }
            Label {
                x: 56
                text: "tovra"
                font.pixelSize: ShellTexts.px(22)
                font.weight: 800
            }
        }
    }

    // A picture in a picture, both drawn sharp, as the frame's still
    // backdrop lies in its still picture.
    //
    // A box of a size not yet seen is drawn over the content: its new
    // picture, uploaded before the content is drawn and not yet drawn
    // itself, is what a frame of a real page usually leaves bound beside
    // what it draws, and the compiled routine depends on that too.
    component Nested: Item {
        default property alias content: inner.data
        layer.enabled: true
        Item {
            id: inner
            anchors.fill: parent
            layer.enabled: true
            ShellBox {
                z: 1
                width: 23 + 2 * warmUp.step
                height: 19 + 2 * warmUp.step
                radius: 4
                color: "#F0F4F8"
            }
        }
    }

    function advance() {
        if (!running)
            return;
        if (step >= 0 && ++swaps < 2) {
            // Nothing else may ask for the second frame.
            Window.window.update();
            return;
        }
        swaps = 0;
        step += 1;
    }

    // Released after the window has drawn its last frame: the first step
    // waits for the next one.
    onRunningChanged: {
        if (running && Window.window)
            Window.window.update();
    }

    Connections {
        target: warmUp.Window.window
        enabled: warmUp.running
        function onFrameSwapped() {
            warmUp.advance();
        }
    }

    // Nothing reaches its scraps: a press or hover through the view above
    // (whose backdrop takes none) ends here.
    MouseArea {
        anchors.fill: parent
        z: 1
        enabled: stepLoader.active
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }

    Loader {
        id: stepLoader
        objectName: "warmUpStep"
        anchors.fill: parent
        active: warmUp.running && warmUp.step >= 0
        sourceComponent: active ? warmUp.steps[warmUp.step] : null
    }
}

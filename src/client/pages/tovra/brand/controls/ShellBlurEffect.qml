import QtQuick
import Tovra.Pages.Brand

// The drawing of ShellBackdropBlur: the part of `target.source` under the
// target, blurred with a Gaussian of `target.sigma`, cut to the target's
// rounded rectangle (a BackdropPicture, made off the UI thread: the card
// shows at once and the picture joins it when made).
//
// What lies behind is taken as a still picture, not a live one: a live
// source renders the whole page again, and blurs it again, for every frame
// anything on the page draws (the connect button's pulse draws sixty a
// second). It is taken again when the card moves or resizes. A source that
// is the shell's still backdrop (`target.still`) is taken again each time
// that backdrop's layer is drawn anew, which is exactly when something in it
// changes and never for the pulse above it. Any other source is taken again
// once the page behind has drawn a new frame, at most every `refreshMs`:
// behind a blur this strong a second's delay is not seen, and a page at
// rest costs nothing.
Item {
    id: effect

    property Item target: null
    property int refreshMs: 1000
    // How often the picture was taken: the first time counts.
    property int taken: 1
    // A picture has been made and is drawn.
    readonly property bool shown: picture.shown

    // Set when a picture was shown: the frame that shows it is ours, not a
    // sign that the page changed.
    property bool ownFrame: false
    property double takenAt: Date.now()
    // Frames drawn while a picture is being made: the one that takes it is
    // ours; any more show the page changed meanwhile.
    property int framesWhileBusy: 0

    function refreshLater() {
        if (trailing.running)
            return;
        trailing.interval = Math.max(0, effect.takenAt + effect.refreshMs - Date.now());
        trailing.start();
    }

    function retake() {
        trailing.stop();
        takenAt = Date.now();
        taken += 1;
        picture.take();
    }

    BackdropPicture {
        id: picture

        objectName: "blurSource"
        anchors.fill: parent
        source: effect.target ? effect.target.source : null
        sigma: effect.target ? effect.target.sigma : 0
        radius: effect.target ? effect.target.radius : 0
        followLayer: effect.target ? effect.target.still === true : false
        onLayerDrawn: effect.retake()
        onSourceChanged: effect.retake()
        onLookChanged: effect.retake()
        onPictureChanged: effect.ownFrame = true
        onBusyChanged: {
            if (busy) {
                effect.framesWhileBusy = 0;
            } else if (effect.framesWhileBusy > 1) {
                effect.refreshLater();
            }
        }
        Component.onCompleted: take()
    }

    // The card moved or changed its size: what lies behind it is taken
    // again (the part taken is read from its place once the grab is ready).
    readonly property rect place: target ? Qt.rect(target.x, target.y, target.width, target.height) : Qt.rect(0, 0, 0, 0)
    onPlaceChanged: retake()

    Timer {
        id: trailing

        onTriggered: effect.retake()
    }

    Connections {
        target: effect.Window.window
        enabled: !picture.followLayer

        // Every frame passes here on the way to the screen: one not of our
        // making may show the page changed.
        function onAfterAnimating() {
            if (picture.busy) {
                effect.framesWhileBusy += 1;
                return;
            }
            if (effect.ownFrame) {
                effect.ownFrame = false;
                return;
            }
            effect.refreshLater();
        }
    }
}

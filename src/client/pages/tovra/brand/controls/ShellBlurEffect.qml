import QtQuick
import Qt5Compat.GraphicalEffects

// The drawing of ShellBackdropBlur: the part of `target.source` under the
// target, blurred with a Gaussian of `target.sigma`, masked to the target's
// rounded rectangle.
//
// A source that is the shell's still backdrop (`target.still`) is followed
// live: it draws anew only when something in it changes, and the blur is
// taken again then and only then. Any other source is taken as a still
// picture, not a live one: a live source renders the whole page again, and
// blurs it again, for every frame anything on the page draws (the connect
// button's pulse draws sixty a second). It is taken again when the card
// moves or resizes, and otherwise once the page behind has drawn a new
// frame, at most every `refreshMs`: behind a blur this strong a second's
// delay is not seen, and a page at rest costs nothing.
Item {
    id: effect

    property Item target: null
    property int refreshMs: 1000
    // How often the picture was taken: the first time counts.
    property int taken: 1

    // Set when a picture was asked for: the frame that takes it is ours,
    // not a sign that the page changed.
    property bool ownFrame: false
    property double takenAt: Date.now()

    // A strong blur keeps nothing finer than a few pixels, so it is taken
    // at a fraction of the size and stretched back: the same picture for a
    // sixteenth of the work at a quarter. The grab is filtered down
    // (mipmapped) first, so that thin lines and text are averaged in, not
    // skipped or caught by chance.
    readonly property int shrink: {
        const sigma = target ? target.sigma : 0;
        return sigma >= 16 ? 4 : sigma >= 8 ? 2 : 1;
    }

    function retake() {
        trailing.stop();
        ownFrame = true;
        takenAt = Date.now();
        taken += 1;
        grab.scheduleUpdate();
    }

    ShaderEffectSource {
        id: grab

        objectName: "blurSource"
        anchors.fill: parent
        visible: false
        live: effect.target ? effect.target.still === true : false
        mipmap: effect.shrink > 1
        smooth: true
        sourceItem: effect.target ? effect.target.source : null
        sourceRect: {
            const target = effect.target;
            if (!target || !target.source)
                return Qt.rect(0, 0, 0, 0);
            // Read so that the rectangle follows the card when it moves.
            const place = Qt.point(target.x, target.y);
            return target.mapToItem(target.source, 0, 0, target.width, target.height);
        }
        onSourceRectChanged: effect.retake()
        onSourceItemChanged: effect.retake()
    }

    Timer {
        id: trailing

        onTriggered: effect.retake()
    }

    Connections {
        target: effect.Window.window
        enabled: !grab.live

        // Every frame passes here on the way to the screen: one not of our
        // making may show the page changed.
        function onAfterAnimating() {
            if (effect.ownFrame) {
                effect.ownFrame = false;
                return;
            }
            if (trailing.running)
                return;
            trailing.interval = Math.max(0, effect.takenAt + effect.refreshMs - Date.now());
            trailing.start();
        }
    }

    GaussianBlur {
        id: blurred

        width: Math.max(1, Math.ceil(effect.width / effect.shrink))
        height: Math.max(1, Math.ceil(effect.height / effect.shrink))
        visible: false
        source: grab
        deviation: effect.target ? effect.target.sigma / effect.shrink : 0
        radius: Math.min(48, Math.ceil(deviation * 2))
        samples: 2 * radius + 1
    }

    Rectangle {
        id: mask

        anchors.fill: parent
        visible: false
        radius: effect.target ? effect.target.radius : 0
    }

    // Kept as a picture too, so a frame of the window costs one texture
    // here, not the mask's shader again.
    OpacityMask {
        anchors.fill: parent
        source: blurred
        maskSource: mask
        cached: true
    }
}

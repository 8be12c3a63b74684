import QtQuick
import Qt5Compat.GraphicalEffects

// The drawing of ShellBackdropBlur: the part of `target.source` under the
// target, blurred with a Gaussian of `target.sigma`, masked to the target's
// rounded rectangle.
//
// What lies behind is taken as a still picture, not a live one: a live
// source renders the whole page again, and blurs it again, for every frame
// anything on the page draws (the connect button's pulse draws sixty a
// second). It is taken again when the card moves or resizes, and otherwise
// once the page behind has drawn a new frame, at most every `refreshMs`:
// behind a blur this strong a second's delay is not seen, and a page at
// rest costs nothing.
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

    function retake() {
        trailing.stop();
        ownFrame = true;
        takenAt = Date.now();
        taken += 1;
        grab.scheduleUpdate();
    }

    Timer {
        id: trailing

        onTriggered: effect.retake()
    }

    Connections {
        target: effect.Window.window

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

    // The picture, its blur and its mask are made at half the card's
    // resolution and shown twice as large: behind a blur this strong the
    // detail lost is not seen, and every texture of the chain (and the work
    // of each pass when the picture is taken again) is a quarter of the
    // card's.
    Item {
        id: reduced

        readonly property real factor: 2

        width: Math.max(1, Math.ceil(effect.width / factor))
        height: Math.max(1, Math.ceil(effect.height / factor))
        transform: Scale {
            xScale: effect.width / reduced.width
            yScale: effect.height / reduced.height
        }

        ShaderEffectSource {
            id: grab

            objectName: "blurSource"
            anchors.fill: parent
            visible: false
            live: false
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

        GaussianBlur {
            id: blurred

            anchors.fill: parent
            visible: false
            source: grab
            deviation: effect.target ? effect.target.sigma / reduced.factor : 0
            radius: Math.min(48, Math.ceil(deviation * 2))
            samples: 2 * radius + 1
        }

        Rectangle {
            id: mask

            anchors.fill: parent
            visible: false
            radius: effect.target ? effect.target.radius / reduced.factor : 0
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
}

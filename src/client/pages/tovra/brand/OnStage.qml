import QtQuick

// Draws what it holds on the frame's stage (the item above the frame's still
// picture, see TovraShell.qml) at its own place, size, opacity and clip, or in
// place when there is no stage. For content that is large or changes often,
// such as a text field of many lines: drawn in place, every keystroke and
// every blink of its cursor would draw the page's picture again, and the
// frame's picture of that, with the whole field in each; on the stage it is
// drawn once a frame, as any item of the window, over the picture, which
// stays as it is.
//
// The content follows its place at every frame the window draws (a scroll,
// a layout, a fade or a slide of the page), cut to every view that clips it
// on the way up (the part of it all of them show). It lies under a shell
// dialog's dim like the picture does only where its owner draws `veil` over
// it, or takes `veil` into its own colours (the dim's colour, transparent
// when no dialog is open): the picture under it is dimmed already, so the
// content must be opaque where it draws the veil.
//
// It is drawn in place instead while `wanted` is false (content that needs
// the stage only now and then, such as a pulse that runs only while
// connected), while it lies in no stage's owner, and while something on the
// way up scales it (the stage would draw it at its own size).
Item {
    id: holder

    // The frame's stage, or none.
    property FrameStage stage: null
    // Whether the content may be drawn on the stage.
    property bool wanted: true
    // What is drawn, in a box of the holder's size.
    default property alias content: box.data
    // Whether the content is drawn on the stage now.
    property bool staged: false
    readonly property color veil: staged && stage !== null ? stage.veil : "transparent"

    onStageChanged: place()
    onWantedChanged: place()
    Component.onCompleted: place()

    function place() {
        const stage = holder.stage;
        let opacity = 1, under = false;
        let view = null;
        if (stage !== null && holder.wanted) {
            for (let up = holder; up !== null; up = up.parent) {
                if (up === stage.parent) {
                    under = true;
                    break;
                }
                opacity *= up.opacity;
                if (up.clip) {
                    const r = up.mapToItem(stage, 0, 0, up.width, up.height);
                    if (view === null) {
                        view = r;
                    } else {
                        const left = Math.max(view.x, r.x), top = Math.max(view.y, r.y);
                        const right = Math.min(view.x + view.width, r.x + r.width);
                        const bottom = Math.min(view.y + view.height, r.y + r.height);
                        view = Qt.rect(left, top, Math.max(0, right - left), Math.max(0, bottom - top));
                    }
                }
            }
        }
        if (under) {
            const from = holder.mapToItem(stage, 0, 0);
            const to = holder.mapToItem(stage, holder.width, holder.height);
            under = Math.abs(to.x - from.x - holder.width) < 0.01 && Math.abs(to.y - from.y - holder.height) < 0.01;
        }
        holder.staged = under;
        if (!under) {
            if (clipper.parent !== holder)
                clipper.parent = holder;
            clipper.clip = false;
            clipper.opacity = 1;
            clipper.x = 0;
            clipper.y = 0;
            clipper.width = Qt.binding(() => holder.width);
            clipper.height = Qt.binding(() => holder.height);
            box.x = 0;
            box.y = 0;
            return;
        }
        const at = holder.mapToItem(stage, 0, 0);
        if (view === null)
            view = Qt.rect(0, 0, stage.width, stage.height);
        if (clipper.parent !== stage)
            clipper.parent = stage;
        clipper.clip = true;
        clipper.opacity = opacity;
        clipper.x = view.x;
        clipper.y = view.y;
        clipper.width = view.width;
        clipper.height = view.height;
        box.x = at.x - view.x;
        box.y = at.y - view.y;
    }

    Connections {
        target: holder.Window.window
        enabled: holder.stage !== null && (holder.wanted || holder.staged)
        // Before each frame is synchronised: a scroll, a layout, a fade or a
        // slide of this frame moves the content with it.
        function onAfterAnimating() {
            holder.place();
        }
    }

    Item {
        id: clipper

        objectName: "stagedClip"
        // Drawn only while the holder would be (on the stage it is no child).
        visible: holder.visible
        width: holder.width
        height: holder.height

        Item {
            id: box

            width: holder.width
            height: holder.height
        }
    }
}

import QtQuick

// Lays its children out left to right in runs that wrap at its width,
// `spacing` apart within a run and `runSpacing` between runs, each run
// pushed to the end (right) edge. Hidden children take no place.
Item {
    id: wrap

    property real spacing: 10
    property real runSpacing: 8

    implicitHeight: 0
    // The width of the widest run it could make on one line.
    property real naturalWidth: 0

    function relayout() {
        // Children may still report changes while the wrap is torn down.
        if (wrap === null)
            return;
        const shown = [];
        const all = wrap.children;
        for (let i = 0; i < all.length; ++i)
            if (all[i] && all[i].visible)
                shown.push(all[i]);
        let natural = 0;
        for (let i = 0; i < shown.length; ++i)
            natural += shown[i].width + (i > 0 ? spacing : 0);
        naturalWidth = natural;

        const runs = [];
        let run = [];
        let runWidth = 0;
        for (const child of shown) {
            const needed = run.length === 0 ? child.width : runWidth + spacing + child.width;
            if (run.length > 0 && needed > width) {
                runs.push({ items: run, width: runWidth });
                run = [child];
                runWidth = child.width;
            } else {
                run.push(child);
                runWidth = needed;
            }
        }
        if (run.length > 0)
            runs.push({ items: run, width: runWidth });

        let y = 0;
        for (let r = 0; r < runs.length; ++r) {
            let x = Math.max(0, width - runs[r].width);
            let height = 0;
            for (const child of runs[r].items)
                height = Math.max(height, child.height);
            for (const child of runs[r].items) {
                child.x = x;
                child.y = y + (height - child.height) / 2;
                x += child.width + spacing;
            }
            y += height + (r + 1 < runs.length ? runSpacing : 0);
        }
        implicitHeight = y;
    }

    onWidthChanged: relayout()
    // The children whose size and visibility it already follows.
    property var watched: []

    onChildrenChanged: {
        const all = wrap.children;
        for (let i = 0; i < all.length; ++i) {
            const child = all[i];
            if (!child || watched.indexOf(child) >= 0)
                continue;
            watched.push(child);
            child.widthChanged.connect(relayout);
            child.heightChanged.connect(relayout);
            child.visibleChanged.connect(relayout);
        }
        relayout();
    }
    Component.onCompleted: relayout()
}

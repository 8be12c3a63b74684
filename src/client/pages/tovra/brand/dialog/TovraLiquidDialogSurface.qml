import QtQuick
import Tovra.Pages.Brand

// The frosted-glass card of the shell's dialogs, from the back: what lies
// behind (`backdrop`) blurred, the dialog decoration of the theme, a soft
// brand-green glow beyond the top-right corner, a hairline highlight along
// the top edge, then the content inside the padding.
Item {
    id: surface

    property real radius: 26
    property real leftPadding: 0
    property real topPadding: 0
    property real rightPadding: 0
    property real bottomPadding: 0
    // The item behind the dialog, for the blur; none draws no blur.
    property Item backdrop: null
    default property alias content: holder.data
    readonly property alias contentItem: holder

    readonly property var decoration: ShellTheme.tovraDialogDecoration(radius)
    // What it draws, its shadow included, in its own coordinates: beyond
    // its edges where the shadow reaches out.
    readonly property rect paintedRect: {
        const painted = box.paintedRect;
        return Qt.rect(box.x + painted.x, box.y + painted.y, painted.width, painted.height);
    }

    implicitWidth: holder.implicitWidth + leftPadding + rightPadding
    implicitHeight: holder.implicitHeight + topPadding + bottomPadding

    ShellBackdropBlur {
        id: blur

        objectName: "surfaceBlur"
        anchors.fill: parent
        source: surface.backdrop
        sigma: ShellTheme.dark ? 24 : 26
        radius: surface.radius
    }

    // The glass thins out towards its foot and lets what lies behind show
    // there, which only the blur makes unreadable: where no blurred picture
    // is drawn (not yet, the first frames of a dialog, or not at all, with
    // the blur switched off or a renderer without it), a veil of the
    // glass's own colour stands in for it, so a page's text never reads
    // through.
    ShellBox {
        objectName: "surfaceVeil"
        anchors.fill: parent
        visible: !blur.drawn
        radius: surface.radius
        color: ShellTheme.atOpacity(surface.decoration.stops[0].color, 0.94)
    }

    ShellBox {
        id: box

        objectName: "surfaceBox"
        anchors.fill: parent
        anchors.margins: -margin
        radius: surface.decoration.radius
        stops: surface.decoration.stops
        borderColor: surface.decoration.borderColor
        borderWidth: surface.decoration.borderWidth
        shadows: surface.decoration.shadows
    }

    // The glow and the highlight stay inside the card.
    Item {
        anchors.fill: parent
        clip: true

        ShellBox {
            objectName: "surfaceGlow"
            x: surface.width + 50 - width
            y: -76
            width: 180
            height: 140
            radial: true
            stops: [
                { position: 0, color: ShellTheme.atOpacity(ShellTheme.brandGreen, ShellTheme.dark ? 0.12 : 0.16) },
                { position: 1, color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0) }
            ]
        }

        Rectangle {
            objectName: "surfaceHighlight"
            x: 22
            width: Math.max(0, surface.width - 44)
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: ShellTheme.atOpacity("white", 0) }
                GradientStop { position: 0.5; color: ShellTheme.atOpacity("white", ShellTheme.dark ? 0.18 : 0.86) }
                GradientStop { position: 1; color: ShellTheme.atOpacity("white", 0) }
            }
        }
    }

    Item {
        id: holder

        objectName: "surfaceContent"
        x: surface.leftPadding
        y: surface.topPadding
        width: Math.max(0, surface.width - surface.leftPadding - surface.rightPadding)
        height: Math.max(0, surface.height - surface.topPadding - surface.bottomPadding)
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// The home page's large round button: a halo, a ring and the tappable disc
// with a power icon and two lines. Its busy flag lives in the page's model
// (it outlives the page's rebuilds); while busy a tap does nothing.
Item {
    id: button

    property real size: 240
    property bool connected: false
    property bool hasPlan: false
    property bool busy: false
    signal tapped

    // Set by the page while something opaque lies over the whole button (the
    // node picker, say): the button is then not seen.
    property bool covered: false

    // The pulse, 0 to 1 and back over 1800 ms each way; only the connected
    // face shows it, so it runs only then, and only while the button can be
    // seen: a running pulse wakes the process for every step, drawn or not
    // (hidden to the tray, say). Each step is cheap: the halo and the ring
    // keep their shapes, each drawn once into a cached layer of its own, and
    // the pulse moves only the halo's opacity and the ring's scale, so
    // nothing else of the window's scene is built or uploaded again. But the
    // whole window is still drawn again for every step, so the pulse steps
    // `stepsPerSecond` times a second, not at the display's rate: the ring
    // grows by 10 pixels a second, half a pixel a step, which the eye takes
    // for a smooth breath, at a third of the drawing.
    property real pulse: 0
    readonly property int stepsPerSecond: 20
    readonly property bool pulsing: connected && visible && !covered && Window.window !== null
                                    && Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized
    // Where in its 3600 ms round trip the pulse is; it goes on from there
    // when it runs again.
    property double pulsePhaseMs: 0
    property double pulseSteppedAt: 0
    onPulsingChanged: {
        pulseSteppedAt = Date.now();
        place();
    }
    Timer {
        interval: Math.round(1000 / button.stepsPerSecond)
        repeat: true
        running: button.pulsing
        onTriggered: {
            const now = Date.now();
            // A late step (a busy or suspended process) does not jump ahead.
            button.pulsePhaseMs = (button.pulsePhaseMs + Math.min(Math.max(0, now - button.pulseSteppedAt), 2 * interval)) % 3600;
            button.pulseSteppedAt = now;
            button.pulse = button.pulsePhaseMs < 1800 ? button.pulsePhaseMs / 1800 : (3600 - button.pulsePhaseMs) / 1800;
        }
    }

    readonly property color connectedGreen: "#FF17C48B"
    readonly property color faceColor: connected ? "white" : hasPlan ? ShellTheme.brandGreen : ShellTheme.onSurfaceVariant
    readonly property string mainText: busy ? ShellTexts.tx("处理中", "Working")
                                            : connected ? ShellTexts.tx("已连接", "Connected")
                                                        : hasPlan ? ShellTexts.tx("未连接", "Disconnected")
                                                                  : ShellTexts.tx("未开通", "No plan")
    readonly property string hintText: busy ? ShellTexts.tx("请稍候", "Please wait")
                                            : connected ? ShellTexts.tx("点击断开", "Tap to disconnect")
                                                        : hasPlan ? ShellTexts.tx("点击连接", "Tap to connect")
                                                                  : ShellTexts.tx("先买套餐", "Buy a plan first")

    implicitWidth: size
    implicitHeight: size

    // An item above a still picture of the page, where what moves every
    // frame is drawn (the frame's stage), or none. While the pulse runs and
    // the button rests (no fade, slide or press under way), the halo and the
    // ring are drawn there, over the picture, cut to the button's scrolling
    // view: then a step draws the picture once, as one quad, and the two
    // circles, instead of the whole page again. Otherwise they are drawn in
    // the button as any child.
    property Item stage: null
    onStageChanged: button.place()
    // The dim that lies over the picture under the stage (the stage's
    // `veil`): the circles drawn on the stage take it into their colours,
    // the dim laid over them, so that they look as if under it.
    readonly property color veil: pulseClip.parent === stage && stage !== null && stage.veil !== undefined
                                  ? stage.veil : "transparent"
    function underVeil(colour) {
        const a = button.veil.a;
        return Qt.rgba(colour.r + (button.veil.r - colour.r) * a, colour.g + (button.veil.g - colour.g) * a,
                       colour.b + (button.veil.b - colour.b) * a, colour.a);
    }

    // Puts the circles where they are drawn for the coming frame: on the
    // stage at the button's place, or back in the button.
    function place() {
        const stage = button.stage;
        let opacity = 1, clipper = null, under = false;
        if (button.pulsing && stage !== null) {
            for (let up = button; up !== null; up = up.parent) {
                if (up === stage.parent) {
                    under = true;
                    break;
                }
                opacity *= up.opacity;
                if (up.clip && clipper === null)
                    clipper = up;
            }
        }
        const from = under ? button.mapToItem(stage, 0, 0) : Qt.point(0, 0);
        const to = under ? button.mapToItem(stage, button.width, button.height) : Qt.point(0, 0);
        const resting = under && opacity === 1 && Math.abs(to.x - from.x - button.width) < 0.01
                        && Math.abs(to.y - from.y - button.height) < 0.01;
        if (!resting) {
            if (pulseClip.parent !== button)
                pulseClip.parent = button;
            pulseClip.clip = false;
            pulseClip.x = 0;
            pulseClip.y = 0;
            pulseClip.width = Qt.binding(() => button.width);
            pulseClip.height = Qt.binding(() => button.height);
            circles.x = 0;
            circles.y = 0;
            return;
        }
        const view = clipper ? clipper.mapToItem(stage, 0, 0, clipper.width, clipper.height)
                             : Qt.rect(0, 0, stage.width, stage.height);
        if (pulseClip.parent !== stage)
            pulseClip.parent = stage;
        pulseClip.clip = true;
        pulseClip.x = view.x;
        pulseClip.y = view.y;
        pulseClip.width = view.width;
        pulseClip.height = view.height;
        circles.x = from.x - view.x;
        circles.y = from.y - view.y;
    }
    Connections {
        target: button.Window.window
        enabled: button.stage !== null && (button.pulsing || pulseClip.parent !== button)
        // Before each frame is synchronised: a scroll, a layout or a slide
        // of this frame moves the circles with it.
        function onAfterAnimating() {
            button.place();
        }
    }

    Item {
        id: pulseClip

        objectName: "pulseClip"
        width: button.width
        height: button.height

        Item {
            id: circles

            objectName: "pulseCircles"
            width: button.width
            height: button.height

            // A band from under the disc's edge outwards, not a whole disc:
            // drawn over the disc (on the stage) it must not tint the disc's
            // face. Its colour is the disc's, so where it overlaps the
            // disc's edge the two look the same in either order.
            Rectangle {
                objectName: "connectHalo"
                anchors.centerIn: parent
                width: button.size * 0.92
                height: width
                radius: width / 2
                color: "transparent"
                border.width: Math.min(width / 2, (width - disc.width) / 2 + 2)
                border.color: button.underVeil(button.connected ? button.connectedGreen : ShellTheme.brandGreen)
                opacity: button.connected ? 0.07 + 0.14 * button.pulse : 0.05
                layer.enabled: button.connected
            }

            // The ring grows by up to 18 with the pulse: a scale of its
            // resting circle, drawn at twice its size so that it stays sharp
            // when grown.
            Rectangle {
                objectName: "connectRing"
                anchors.centerIn: parent
                width: button.size * 0.76
                height: width
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: button.underVeil(button.connected ? button.connectedGreen
                                                                : button.hasPlan ? ShellTheme.brandGreen : ShellTheme.outlineVariant)
                scale: button.connected && width > 0 ? (width + 18 * button.pulse) / width : 1
                layer.enabled: button.connected
                layer.textureSize: Qt.size(2 * width, 2 * height)
                layer.smooth: true
            }
        }
    }

    Rectangle {
        id: disc
        objectName: "connectDisc"
        anchors.centerIn: parent
        width: button.size * 0.7
        height: width
        radius: width / 2
        color: button.connected ? button.connectedGreen : ShellTheme.surfaceContainerLowest
        border.width: button.connected ? 0 : 1
        border.color: ShellTheme.outlineVariant

        Column {
            anchors.centerIn: parent
            spacing: 4
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\u23FB"
                font.pixelSize: ShellTexts.px(52)
                color: button.faceColor
            }
            Label {
                objectName: "connectMainText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: button.mainText
                font.pixelSize: ShellTexts.px(18)
                font.bold: true
                color: button.connected ? "white" : button.hasPlan ? ShellTheme.onSurface : ShellTheme.onSurfaceVariant
            }
            Label {
                objectName: "connectHint"
                anchors.horizontalCenter: parent.horizontalCenter
                text: button.hintText
                font.pixelSize: ShellTexts.px(12)
                color: button.faceColor
            }
        }

        MouseArea {
            objectName: "connectTapArea"
            anchors.fill: parent
            enabled: !button.busy
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: button.tapped()
        }
    }
}

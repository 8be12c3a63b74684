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
    onPulsingChanged: pulseSteppedAt = Date.now()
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

    // A stop of the keys while it takes taps: Space (or Enter) taps it; the
    // ring goes around the disc.
    activeFocusOnTab: !busy
    readonly property Item focusRingTarget: disc
    Keys.onSpacePressed: {
        if (!button.busy)
            button.tapped();
    }
    Accessible.role: Accessible.Button
    Accessible.name: button.mainText
    Accessible.description: button.hintText
    Accessible.onPressAction: {
        if (!button.busy)
            button.tapped();
    }

    // The frame's stage above its still picture, where what moves every
    // frame is drawn, or none. While the pulse runs, the halo and the ring
    // are drawn there (OnStage), over the picture, at the button's place and
    // cut to the views that show it: then a step draws the picture once, as
    // one quad, and the two circles, instead of the whole page again.
    // Otherwise they are drawn in the button as any child.
    property FrameStage stage: null
    // The dim that lies over the picture under the stage: the circles drawn
    // on the stage take it into their colours, the dim laid over them, so
    // that they look as if under it.
    readonly property color veil: pulseStage.veil
    function underVeil(colour) {
        const a = button.veil.a;
        return Qt.rgba(colour.r + (button.veil.r - colour.r) * a, colour.g + (button.veil.g - colour.g) * a,
                       colour.b + (button.veil.b - colour.b) * a, colour.a);
    }

    OnStage {
        id: pulseStage

        objectName: "pulseOnStage"
        anchors.fill: parent
        stage: button.stage
        wanted: button.pulsing

        Item {
            id: circles

            objectName: "pulseCircles"
            anchors.fill: parent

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

    // A line of text on the disc: as wide as its text at its size, but no
    // wider than `room`; there it shrinks to fit, down to `smallest`, which
    // still reads (an English hint is twice as long as the Chinese). Its box
    // is as tall as its letters, not the font's whole line (a Chinese font's
    // line is half as tall again as its size), so that the lines sit close to
    // the disc's centre, where it is widest.
    component FaceLine: Label {
        id: line
        property real room: 0
        property int smallest: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(Math.ceil(natural.advanceWidth) + 1, room)
        height: Math.min(lineMetrics.height, Math.ceil(font.pixelSize * 1.25))
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: smallest
        elide: Text.ElideRight
        TextMetrics {
            id: natural
            font: line.font
            text: line.text
        }
        FontMetrics {
            id: lineMetrics
            font: line.font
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

        // The width a line of the face may take, from its top and its height
        // in the disc: the chord of the disc's rim at the line's edge farther
        // from the centre, kept 4 inside it, so that no text runs over the
        // rim (a long English text shrinks to that width).
        function room(top, lineHeight) {
            const r = width / 2 - border.width - 4;
            const d = Math.max(Math.abs(top - height / 2), Math.abs(top + lineHeight - height / 2));
            return d >= r ? 0 : 2 * Math.sqrt(r * r - d * d);
        }

        Column {
            id: face
            anchors.centerIn: parent
            spacing: 2
            // As tall as the icon, not the line of the font it comes from.
            Label {
                objectName: "connectIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                height: font.pixelSize
                verticalAlignment: Text.AlignVCenter
                text: "\u23FB"
                font.pixelSize: ShellTexts.px(52)
                color: button.faceColor
            }
            FaceLine {
                objectName: "connectMainText"
                room: disc.room(face.y + y, height)
                smallest: ShellTexts.px(14)
                text: button.mainText
                font.pixelSize: ShellTexts.px(18)
                font.bold: true
                color: button.connected ? "white" : button.hasPlan ? ShellTheme.onSurface : ShellTheme.onSurfaceVariant
            }
            FaceLine {
                objectName: "connectHint"
                room: disc.room(face.y + y, height)
                smallest: ShellTexts.px(10)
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

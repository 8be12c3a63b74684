import QtQuick
import Tovra.Views

// The toast layer over the window content (title bar and dialogs included):
// one card at a time near the top, 430 wide at the right, or at most 360
// and centred when the layer is narrower than 560. A sideways swipe
// dismisses the card and the next message shows at once. A window with
// popups hands the layer a place above them (`layerParent`, `layerZ`).
Item {
    id: root

    default property alias content: contentHost.data
    property alias manager: manager
    property Item layerParent: null
    property real layerZ: 1
    property real overlayTopOffset: 96
    property real topInset: 0
    // The text scale the client renders at, for the toasts' texts.
    property real textScale: 1
    property color primaryColor: "#52648A"
    property color errorColor: "#BA1A1A"
    // The dark theme's cards are frosted: `backdrop` draws what lies behind
    // a card, blurred (see NotifierCard).
    property bool dark: false
    property Component backdrop: null

    WindowExposure {
        id: exposure
        window: root.Window.window
    }

    StatusManagerState {
        id: manager
        // A window hidden, minimised or not exposed (mapped on another
        // workspace, wholly covered) draws no frame: its messages keep the
        // time they were given, or the queue would wait for a frame that
        // does not come.
        drawing: exposure.exposed && root.Window.visibility !== Window.Hidden
                 && root.Window.visibility !== Window.Minimized
    }

    Item {
        id: contentHost
        anchors.fill: parent
    }

    Item {
        id: messageLayer
        objectName: "messageLayer"
        parent: root.layerParent ? root.layerParent : root
        anchors.fill: parent
        anchors.topMargin: root.overlayTopOffset + root.topInset + 8
        z: root.layerZ
        // Beside the popups it would stand in the way of their input while
        // it shows nothing.
        visible: box.sourceComponent !== null || box.children.length > 0

        readonly property real available: width - 24
        readonly property bool narrow: available < 560
        readonly property real cardWidth: narrow ? Math.min(available, 360) : 430
        readonly property var last: manager.shown.length > 0 ? manager.shown[manager.shown.length - 1] : null

        FadeThroughBox {
            id: box
            x: 12
            width: messageLayer.available
            height: implicitHeight
            alignment: messageLayer.narrow ? (Qt.AlignTop | Qt.AlignHCenter) : (Qt.AlignTop | Qt.AlignRight)
            key: messageLayer.last ? messageLayer.last.id : ""
            sourceComponent: messageLayer.last ? cardComponent : null
        }

        Component {
            id: cardComponent
            Item {
                id: swipe
                // Fixed at creation: the card that fades out keeps its text.
                property var message: null
                Component.onCompleted: message = messageLayer.last
                readonly property string messageId: message ? message.id : ""
                implicitWidth: messageLayer.cardWidth
                implicitHeight: card.height

                // The first frame that shows the card (a card still faded
                // out is not drawn at all): its time starts once that frame
                // is on screen, however long the frame took.
                property bool inFrame: false
                property bool reported: false
                Connections {
                    target: swipe.Window.window
                    enabled: !swipe.reported && swipe.messageId !== ""
                    function onAfterAnimating() {
                        let opacity = 1
                        for (let item = swipe; item && opacity > 0; item = item.parent)
                            opacity *= item.visible ? item.opacity : 0
                        swipe.inFrame = opacity > 0
                    }
                    function onFrameSwapped() {
                        if (!swipe.inFrame)
                            return
                        swipe.reported = true
                        manager.cardDrawn(swipe.messageId)
                    }
                }

                NotifierCard {
                    id: card
                    objectName: "notifierCard"
                    width: messageLayer.cardWidth
                    text: swipe.message ? swipe.message.text : ""
                    icon: swipe.message ? swipe.message.icon : "info"
                    accentKind: swipe.message ? swipe.message.accent : "primary"
                    actionLabel: swipe.message ? swipe.message.actionLabel : ""
                    narrow: messageLayer.narrow
                    textScale: root.textScale
                    primaryColor: root.primaryColor
                    errorColor: root.errorColor
                    dark: root.dark
                    backdrop: root.backdrop
                    opacity: 1 - Math.min(Math.abs(x) / width, 1)
                    onActionTriggered: manager.triggerAction(swipe.messageId)

                    MouseArea {
                        anchors.fill: parent
                        z: -1
                        drag.target: card
                        drag.axis: Drag.XAxis
                        onReleased: {
                            if (Math.abs(card.x) > card.width * 0.3)
                                manager.cancelMessage(swipe.messageId)
                            else
                                card.x = 0
                        }
                    }
                }
            }
        }
    }
}

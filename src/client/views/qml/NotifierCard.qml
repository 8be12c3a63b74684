import QtQuick
import QtQuick.Controls

// One toast: an icon badge, the text in bold and, when the message has one,
// its action. Icon and accent follow the text (StatusManagerState).
//
// In the light theme the card is opaque white. In the dark theme it is a
// frosted pane: a dark translucent fill over what lies behind it, blurred
// (`backdrop`, made by the window's owner, which knows what lies behind the
// toasts); where no blur is drawn (none given, blur off, no shaders) the
// fill is nearly opaque, so that the text never reads over sharp content.
Rectangle {
    id: card

    property string text
    property string icon: "info"
    property string accentKind: "primary"
    property string actionLabel
    property bool narrow: false
    // The text scale the client renders at; the text's size follows it.
    property real textScale: 1
    property color primaryColor: "#52648A"
    property color errorColor: "#BA1A1A"
    property bool dark: false
    // What lies behind the card, blurred and cut to the card's rounding: an
    // item with `radius` and `active` (whether it draws), or none.
    property Component backdrop: null
    readonly property bool frosted: dark && frost.item !== null && frost.item.active === true
    readonly property color successColor: "#18A77A"
    readonly property color accent: accentKind === "error" ? errorColor
                                    : accentKind === "success" ? successColor : primaryColor
    // The accent as the icon's glyph and the action's label draw it: on the
    // dark card an accent darker than it (the theme's grey, the error red)
    // would not read, so there it is lifted to a light tone of its hue.
    readonly property color ink: !dark ? accent
                                 : Qt.hsla(Math.max(accent.hslHue, 0), accent.hslSaturation,
                                           Math.max(accent.hslLightness, 0.78), 1)
    readonly property string glyph: ({ bolt: "\u26A1", sync: "\u27F3", priorityHigh: "!", check: "\u2713", info: "i" })[icon] || "i"

    signal actionTriggered()

    radius: narrow ? 24 : 26
    implicitHeight: Math.max(54, row.implicitHeight + 20)
    height: implicitHeight
    color: !dark ? "#FFFFFF" : Qt.rgba(0.11, 0.118, 0.141, frosted ? 0.72 : 0.94)
    border.width: 1
    border.color: Qt.rgba(accent.r, accent.g, accent.b, dark ? 0.3 : 0.18)

    // Under the fill.
    Loader {
        id: frost
        objectName: "notifierFrost"
        z: -1
        anchors.fill: parent
        active: card.dark && card.backdrop !== null
        sourceComponent: card.backdrop
    }
    Binding {
        target: frost.item
        property: "radius"
        value: card.radius
        when: frost.item !== null
    }

    // A faint glow of the accent towards the right end, inside the card's
    // rounding; no shape of its own.
    Rectangle {
        objectName: "notifierGlow"
        anchors.fill: parent
        anchors.margins: 1
        radius: card.radius - 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.55; color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0) }
            GradientStop { position: 1.0; color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.07) }
        }
    }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 14
        spacing: 12

        Rectangle {
            objectName: "notifierIcon"
            width: 34
            height: 34
            radius: 17
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.14)
            Text {
                objectName: "notifierGlyph"
                anchors.centerIn: parent
                text: card.glyph
                color: card.ink
                font.pixelSize: 19
                font.bold: true
            }
        }

        Text {
            id: label
            objectName: "notifierText"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 34 - row.spacing - (actionButton.visible ? actionButton.width + row.spacing : 0)
            text: card.text
            font.bold: true
            font.pixelSize: Math.round(14 * card.textScale)
            wrapMode: Text.Wrap
            maximumLineCount: card.narrow ? 4 : 6
            elide: Text.ElideRight
            textFormat: Text.PlainText
            color: card.dark ? "#E6E7EC" : "#1B1B1F"
        }

        Button {
            id: actionButton
            objectName: "notifierAction"
            visible: card.actionLabel.length > 0
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: card.actionLabel
            font.capitalization: Font.MixedCase
            font.bold: true
            font.pixelSize: Math.round(14 * card.textScale)
            palette.buttonText: card.ink
            onClicked: card.actionTriggered()
        }
    }
}

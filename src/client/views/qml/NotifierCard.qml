import QtQuick
import QtQuick.Controls

// One toast: an icon badge, the text in bold and, when the message has one,
// its action. Icon and accent follow the text (StatusManagerState).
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
    readonly property color successColor: "#18A77A"
    readonly property color accent: accentKind === "error" ? errorColor
                                    : accentKind === "success" ? successColor : primaryColor
    readonly property string glyph: ({ bolt: "\u26A1", sync: "\u27F3", priorityHigh: "!", check: "\u2713", info: "i" })[icon] || "i"

    signal actionTriggered()

    radius: narrow ? 24 : 26
    implicitHeight: Math.max(54, row.implicitHeight + 20)
    height: implicitHeight
    // Opaque: what lies behind the card never shows through its text.
    color: "#FFFFFF"
    border.width: 1
    border.color: Qt.rgba(accent.r, accent.g, accent.b, 0.18)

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
                anchors.centerIn: parent
                text: card.glyph
                color: card.accent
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
            color: "#1B1B1F"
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
            palette.buttonText: card.accent
            onClicked: card.actionTriggered()
        }
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// The standard frame of the shell's confirmation and form dialogs: a glass
// surface (corner radius 26) holding a header row (a tinted icon badge and
// the title, at most two lines), the body in a vertical scroll view that
// takes what height is left, and, when there are any, the actions wrapped
// and aligned to the end.
//
// It is at most `maxWidth` wide and at most the window less 48 in both
// directions, never less than 280 either way; it is as tall as its content
// within that.
TovraModalDialog {
    id: frame

    // A "Material Icons" glyph name.
    property string iconName
    property color accentColor: ShellTheme.brandGreen
    property string title
    // The body: items laid out top to bottom at the body's width.
    default property alias body: bodyColumn.data
    // The actions, in order; none leaves out the action row and its gap.
    property alias actions: actionRow.data
    property real maxWidth: 430
    property real surfaceLeftPadding: 22
    property real surfaceTopPadding: 20
    property real surfaceRightPadding: 22
    property real surfaceBottomPadding: 18
    // The body's viewport is at most this high (and at most what is left).
    property real bodyMaxHeight: Infinity

    readonly property real frameWidth: Math.min(maxWidth, Math.max(280, viewWidth - 48))
    readonly property real frameMaxHeight: Math.max(280, viewHeight - 48)
    readonly property bool hasActions: actionRow.visibleChildren.length > 0
    readonly property real chromeHeight: surfaceTopPadding + surfaceBottomPadding + header.height + 18
                                         + (hasActions ? 20 + actionRow.implicitHeight : 0)
    readonly property real bodyViewportHeight: Math.max(0, Math.min(bodyColumn.implicitHeight, bodyMaxHeight,
                                                                    frameMaxHeight - chromeHeight))

    width: frameWidth
    height: Math.min(frameMaxHeight, chromeHeight + bodyViewportHeight)

    // The card with its shadow is kept as one picture, drawn again only
    // when something on it changes (a hover, a press, a new text, a new
    // blur of what lies behind): a frame of the window with the dialog open
    // then costs that picture as one quad, not the blur, the glass, the
    // shadow and every text of the card again. The picture lies on whole
    // pixels (the dialog's place is rounded, the picture's edges too), or
    // it would be drawn blurred or a pixel off; it is no larger than what
    // the card and its shadow draw.
    contentItem: Item {
        Item {
            id: card

            objectName: "frameCard"
            readonly property rect painted: surface.paintedRect
            x: Math.floor(painted.x)
            y: Math.floor(painted.y)
            width: Math.ceil(painted.x + painted.width) - x
            height: Math.ceil(painted.y + painted.height) - y
            layer.enabled: true
            // Drawn at its own size it needs no filtering, which costs a
            // software renderer four reads a pixel; only while the dialog
            // grows in on opening is it smoothed.
            layer.smooth: frame.scale !== 1

            TovraLiquidDialogSurface {
                id: surface

                objectName: "frameSurface"
                x: -card.x
                y: -card.y
                width: frame.availableWidth
                height: frame.availableHeight
                radius: 26
                leftPadding: frame.surfaceLeftPadding
                topPadding: frame.surfaceTopPadding
                rightPadding: frame.surfaceRightPadding
                bottomPadding: frame.surfaceBottomPadding
                backdrop: frame.backdrop

                Item {
                    id: header

                    objectName: "frameHeader"
                    width: parent.width
                    height: Math.max(42, titleLabel.implicitHeight)

                    Item {
                        id: badge

                        objectName: "frameBadge"
                        width: 42
                        height: 42
                        anchors.verticalCenter: parent.verticalCenter

                        ShellBox {
                            anchors.fill: parent
                            anchors.margins: -margin
                            radius: 16
                            color: ShellTheme.atOpacity(frame.accentColor, 0.13)
                            borderColor: ShellTheme.atOpacity("white", 0.52)
                            borderWidth: 1
                            shadows: [{ color: ShellTheme.atOpacity(frame.accentColor, 0.14), x: 0, y: 8, blur: 18, spread: 0 }]
                        }

                        Text {
                            anchors.centerIn: parent
                            font.family: "Material Icons"
                            font.pixelSize: 22
                            text: frame.iconName
                            color: frame.accentColor
                        }
                    }

                    Label {
                        id: titleLabel

                        objectName: "frameTitle"
                        anchors.left: badge.right
                        anchors.leftMargin: 14
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: frame.title
                        textFormat: Text.PlainText
                        color: ShellTheme.onSurface
                        font.pixelSize: ShellTexts.px(22)
                        font.weight: 800
                        lineHeight: 1.16
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }
                }

                Flickable {
                    id: scroll

                    objectName: "frameBody"
                    y: header.height + 18
                    width: parent.width
                    height: frame.bodyViewportHeight
                    clip: true
                    contentWidth: width
                    contentHeight: bodyColumn.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height
                    ScrollBar.vertical: ShellScrollBar {
                        policy: scroll.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                    }

                    Column {
                        id: bodyColumn

                        width: scroll.width
                    }
                }

                ShellWrap {
                    id: actionRow

                    objectName: "frameActions"
                    y: scroll.y + scroll.height + 20
                    width: parent.width
                    height: implicitHeight
                    spacing: 10
                    runSpacing: 8
                }
            }
        }
    }
}

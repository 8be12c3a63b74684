import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tovra.Views

// A card-shaped row that joins its neighbours into one rounded block: it
// rounds (radius 24) only the corners its place in the block (from the
// nearest ItemPositionProvider) puts on the block's outside, and draws a
// divider under itself unless it is the last row. As the dragged copy (inside
// a ProxyDecoratorProvider) it keeps the card's own shape, with no divider,
// and takes no taps.
//
//   ItemPositionProvider { position: Enums.ItemPosition.end
//       DecorationListItem { title: Label { text: "a" }; onPressed: open() } }
Item {
    id: row

    property Item title: null
    property Item trailing: null
    property bool isSelected: false
    property real leftPadding: 16
    property real rightPadding: 0
    property real topPadding: 0
    property real bottomPadding: 0

    signal pressed()
    // What a tap runs in place of `pressed`, for rows built on this one.
    property var tapAction: null

    // Where it stands, looked up once it is placed.
    property Item positionProvider: null
    property Item proxyProvider: null
    readonly property bool isProxy: proxyProvider !== null
    readonly property int position: positionProvider ? positionProvider.position : -1
    readonly property bool roundTop: position === Enums.ItemPosition.start || position === Enums.ItemPosition.startAndEnd
    readonly property bool roundBottom: position === Enums.ItemPosition.end || position === Enums.ItemPosition.startAndEnd
    readonly property real topRadius: roundTop ? 24 : 0
    readonly property real bottomRadius: roundBottom ? 24 : 0
    readonly property bool hasDivider: !isProxy && !roundBottom
    readonly property alias card: card

    implicitWidth: Math.max(tile.implicitWidth, 0)
    implicitHeight: Math.max(54, tile.implicitHeight + 12)

    // Runs what a tap on the row runs (nothing on the dragged copy).
    function press() {
        if (isProxy)
            return
        if (typeof tapAction === "function")
            tapAction()
        else
            pressed()
    }

    function locate() {
        let position = null, proxy = null
        for (let at = parent; at; at = at.parent) {
            if (!position && at.isItemPositionProvider === true)
                position = at
            if (!proxy && at.isProxy === true)
                proxy = at
        }
        positionProvider = position
        proxyProvider = proxy
    }
    onParentChanged: locate()
    Component.onCompleted: locate()

    // The card with a uniform radius, cut square where a corner is not
    // rounded: the frame clips the card, which reaches 24 beyond each edge
    // whose corners stay square.
    Item {
        id: frame
        objectName: "decorationFrame"
        anchors.fill: parent
        clip: !row.isProxy && !(row.roundTop && row.roundBottom)

        CommonCard {
            id: card
            objectName: "decorationCard"
            readonly property real reachTop: row.isProxy || row.roundTop ? 0 : 24
            readonly property real reachBottom: row.isProxy || row.roundBottom ? 0 : 24
            x: 0
            y: -reachTop
            width: frame.width
            height: frame.height + reachTop + reachBottom
            type: Enums.CommonCardType.filled
            isSelected: row.isSelected
            padding: 0
            cornerRadius: row.isProxy ? 14 : ((row.roundTop || row.roundBottom) ? 24 : 0)
            pressAction: row.isProxy ? null : function () { row.press() }
        }
    }

    // The content over the card, which passes taps on to it.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: tile
            objectName: "decorationTile"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 54 - 12
            Layout.leftMargin: row.leftPadding
            Layout.rightMargin: row.rightPadding
            Layout.topMargin: row.topPadding + 6
            Layout.bottomMargin: row.bottomPadding + 6
            spacing: 16

            Item {
                id: titleHolder
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: row.title ? row.title.implicitWidth : 0
                implicitHeight: row.title ? row.title.implicitHeight : 0
            }
            Item {
                id: trailingHolder
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: row.trailing ? row.trailing.implicitWidth : 0
                implicitHeight: row.trailing ? row.trailing.implicitHeight : 0
            }
        }

        Rectangle {
            objectName: "decorationDivider"
            visible: row.hasDivider
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            // A hairline that takes no height of its own.
            Layout.preferredHeight: 0
            height: 0
            color: "transparent"
            Rectangle {
                width: parent.width
                height: 1
                y: -0.5
                color: card.colors.outlineVariant
            }
        }
    }

    function place() {
        if (title) {
            title.parent = titleHolder
            title.anchors.verticalCenter = titleHolder.verticalCenter
            title.width = Qt.binding(function () { return titleHolder.width })
        }
        if (trailing) {
            trailing.parent = trailingHolder
            trailing.anchors.centerIn = trailingHolder
        }
    }
    onTitleChanged: place()
    onTrailingChanged: place()
}

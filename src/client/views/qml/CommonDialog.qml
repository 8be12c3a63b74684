import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The frame of the client's modal dialogs: an icon tile and the title, the
// content in a scroll area, the actions in a wrapping row at the end. It is
// at most maxWidth (430) x 560 and keeps 20 from each side of the view; the
// content scrolls beyond the dialog's height less 116. Its padding is 20 on
// each side unless the opener gives its own. One soft shadow lies below it
// when the window's owner gives one (`shadow`: an item as large as the
// frame, with the frame's `radius`, that draws only outside it).
Rectangle {
    id: frame

    property string title
    property real viewWidth: parent ? parent.width : 0
    property real viewHeight: parent ? parent.height : 0
    // Only whether the padding is zero matters: it narrows the gap under the title.
    property bool zeroPadding: false
    property color primaryColor: "#52648A"
    // The text scale the client renders at; the title's size follows it.
    property real textScale: 1
    // The tile: a "Material Icons" glyph (empty: a plain "i") in this colour.
    property string iconName
    property color accentColor: primaryColor
    property real maxWidth: 430
    // {left, top, right, bottom}
    property var padding: ({ left: 20, top: 20, right: 20, bottom: 20 })
    property Component shadow: null
    // The tile's glyph: the accent itself in a light theme; on the dark
    // surface, where a deep accent would not read, a lighter tint of its hue.
    readonly property color accentInk: Material.theme === Material.Dark
                                       ? Qt.tint(accentColor, Qt.rgba(1, 1, 1, 0.55)) : accentColor
    default property alias content: contentColumn.data
    property alias actions: actionFlow.data

    readonly property real dialogWidth: Math.max(0, Math.min(viewWidth - 40, maxWidth))
    readonly property real dialogHeight: Math.max(0, Math.min(viewHeight - 40, 560))
    readonly property real contentMaxHeight: Math.max(0, dialogHeight - 116)
    readonly property bool hasActions: actionFlow.childrenRect.width > 0
    readonly property alias contentArea: scroll

    width: dialogWidth
    height: Math.min(dialogHeight, column.implicitHeight + column.anchors.topMargin + column.anchors.bottomMargin)
    radius: 26
    // Light or dark with the frame's theme, as the texts and buttons on it.
    color: Material.dialogColor
    border.width: 1
    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.2)

    // Under the frame.
    Loader {
        id: shadowLoader
        objectName: "dialogShadow"
        z: -1
        anchors.fill: parent
        active: frame.shadow !== null
        sourceComponent: frame.shadow
    }
    Binding {
        target: shadowLoader.item
        property: "radius"
        value: frame.radius
        when: shadowLoader.item !== null
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: frame.padding.left
        anchors.topMargin: frame.padding.top
        anchors.rightMargin: frame.padding.right
        anchors.bottomMargin: frame.padding.bottom
        spacing: 0

        RowLayout {
            objectName: "dialogTitleRow"
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                radius: 13
                color: Qt.rgba(frame.accentColor.r, frame.accentColor.g, frame.accentColor.b, 0.12)
                Text {
                    objectName: "dialogIcon"
                    anchors.centerIn: parent
                    text: frame.iconName !== "" ? frame.iconName : "i"
                    font.family: frame.iconName !== "" ? "Material Icons" : Qt.application.font.family
                    font.pixelSize: 21
                    font.bold: frame.iconName === ""
                    color: frame.accentInk
                }
            }
            Label {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: frame.title
                font.pixelSize: Math.round(16 * frame.textScale)
                font.bold: true
                lineHeight: 1.16
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }

        Item {
            Layout.preferredHeight: frame.zeroPadding ? 12 : 16
        }

        Flickable {
            id: scroll
            objectName: "dialogContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: Math.min(contentColumn.implicitHeight, frame.contentMaxHeight)
            Layout.maximumHeight: frame.contentMaxHeight
            clip: true
            contentWidth: width
            contentHeight: contentColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: CommonScrollBar {}
            Column {
                id: contentColumn
                width: scroll.width
            }
        }

        Item {
            visible: frame.hasActions
            Layout.preferredHeight: frame.hasActions ? 18 : 0
        }

        // The actions in a row that wraps, filled from the end of the line
        // (the first action rightmost): 10 apart in a line, lines 8 apart,
        // each action centred on its line's height. (A Flow has one spacing
        // for both.)
        Item {
            id: actionFlow
            objectName: "dialogActions"
            readonly property real spacing: 10
            readonly property real lineSpacing: 8
            // The children whose size changes are followed.
            property var followed: []
            visible: frame.hasActions
            Layout.fillWidth: true
            Layout.preferredHeight: frame.hasActions ? implicitHeight : 0

            function relayout() {
                const shown = [];
                for (let i = 0; i < children.length; ++i) {
                    const item = children[i];
                    // A Repeater has no size; a hidden action takes no room.
                    if (item.width > 0 && item.height > 0 && (item.visible || !actionFlow.visible))
                        shown.push(item);
                }
                const lines = [];
                let line = [], used = 0;
                for (const item of shown) {
                    const needed = line.length === 0 ? item.width : used + spacing + item.width;
                    if (line.length > 0 && needed > width) {
                        lines.push(line);
                        line = [];
                        used = item.width;
                    } else {
                        used = needed;
                    }
                    line.push(item);
                }
                if (line.length > 0)
                    lines.push(line);
                let top = 0;
                for (let l = 0; l < lines.length; ++l) {
                    let height = 0;
                    for (const item of lines[l])
                        height = Math.max(height, item.height);
                    let right = width;
                    for (const item of lines[l]) {
                        item.x = right - item.width;
                        item.y = top + (height - item.height) / 2;
                        right -= item.width + spacing;
                    }
                    top += height + (l + 1 < lines.length ? lineSpacing : 0);
                }
                implicitHeight = top;
            }
            function follow() {
                for (let i = 0; i < children.length; ++i) {
                    const item = children[i];
                    if (followed.indexOf(item) >= 0)
                        continue;
                    followed.push(item);
                    item.widthChanged.connect(relayout);
                    item.heightChanged.connect(relayout);
                    item.visibleChanged.connect(relayout);
                }
                followed = followed.filter(item => item.parent === actionFlow);
                relayout();
            }
            onChildrenChanged: follow()
            onWidthChanged: relayout()
            onVisibleChanged: relayout()
            Component.onCompleted: follow()
        }
    }
}

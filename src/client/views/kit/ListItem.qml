import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Views

// A settings row whose control and tap come from its delegate, a plain
// object with a `type`:
//   {type: "switch", value, onChanged(bool)}: a trailing switch; a tap on the
//       row switches it too.
//   {type: "radio", value, groupValue, onTap(), onGroupChanged(value)}: a
//       leading radio for `value`, checked when the group's value is it;
//       tapping the radio toggles it in the group, tapping the row runs onTap.
//   {type: "options", title, options, value, textBuilder, onChanged(value)}:
//       a tap shows OptionsDialog and hands its answer (undefined when it was
//       dismissed) to onChanged.
//   {type: "open", page (a Component), onChanged(result)}: a tap opens the
//       page (in the mobile view through the row's open container, else as a
//       full page) and hands the page's result to onChanged.
// Any other delegate gives a row without control that ignores taps.
//
//   ListItem { title: "TUN"; delegate: ({ type: "switch", value: on, onChanged: (v) => on = v }) }
Item {
    id: listItem

    property string title
    property string subtitle
    property var delegate: null
    property real leftPadding: 16
    property real rightPadding: 24
    property real topPadding: 0
    property real bottomPadding: 0
    property real horizontalTitleGap: 16
    property real minVerticalPadding: 4
    property real minTileHeight: 0

    readonly property string kind: delegate && typeof delegate.type === "string" ? delegate.type : ""
    readonly property bool reacts: kind === "switch" || kind === "radio" || kind === "options" || kind === "open"
    readonly property Item tile: kind === "open" ? (openLoader.item ? openLoader.item.tileItem : null) : plainLoader.item
    readonly property OpenContainer openContainer: openLoader.item

    implicitWidth: tile ? tile.implicitWidth : 0
    implicitHeight: tile ? tile.implicitHeight : 0

    Component {
        id: tileComponent
        AbstractButton {
            id: tileButton
            objectName: "listItemTile"
            hoverEnabled: listItem.reacts
            enabled: listItem.reacts
            focusPolicy: Qt.TabFocus
            leftPadding: listItem.leftPadding
            rightPadding: listItem.rightPadding
            topPadding: listItem.topPadding + listItem.minVerticalPadding
            bottomPadding: listItem.bottomPadding + listItem.minVerticalPadding
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: Math.max(listItem.minTileHeight, implicitContentHeight + topPadding + bottomPadding)

            onClicked: listItem.tap()

            background: Rectangle {
                color: tileButton.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.16) : tileButton.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.08) : "transparent"
            }

            contentItem: RowLayout {
                spacing: listItem.horizontalTitleGap

                RadioButton {
                    objectName: "listItemRadio"
                    visible: listItem.kind === "radio"
                    Layout.alignment: Qt.AlignVCenter
                    padding: 0
                    topInset: 0
                    bottomInset: 0
                    leftInset: 0
                    rightInset: 0
                    checked: listItem.kind === "radio" && listItem.delegate.groupValue === listItem.delegate.value
                    onClicked: {
                        // Toggleable: a tap on the checked radio leaves none checked.
                        const wasChecked = listItem.delegate.groupValue === listItem.delegate.value
                        checked = Qt.binding(function () {
                            return listItem.kind === "radio" && listItem.delegate.groupValue === listItem.delegate.value
                        })
                        listItem.call("onGroupChanged", wasChecked ? undefined : listItem.delegate.value)
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 2
                    Label {
                        objectName: "listItemTitle"
                        Layout.fillWidth: true
                        text: listItem.title
                        font.pixelSize: 16
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "listItemSubtitle"
                        Layout.fillWidth: true
                        visible: listItem.subtitle.length > 0
                        text: listItem.subtitle
                        font.pixelSize: 14
                        opacity: 0.7
                        wrapMode: Text.Wrap
                    }
                }

                Switch {
                    objectName: "listItemSwitch"
                    visible: listItem.kind === "switch"
                    Layout.alignment: Qt.AlignVCenter
                    checked: listItem.kind === "switch" && listItem.delegate.value === true
                    onToggled: {
                        const next = checked
                        checked = Qt.binding(function () { return listItem.kind === "switch" && listItem.delegate.value === true })
                        listItem.call("onChanged", next)
                    }
                }
            }
        }
    }

    Loader {
        id: plainLoader
        anchors.fill: parent
        active: listItem.kind !== "open"
        sourceComponent: tileComponent
    }

    Loader {
        id: openLoader
        anchors.fill: parent
        active: listItem.kind === "open"
        sourceComponent: OpenContainer {
            readonly property Item tileItem: openTile.item
            objectName: "listItemOpenContainer"
            openComponent: listItem.delegate ? listItem.delegate.page : null
            // The tile decides what a tap opens.
            tappable: false
            transitionDuration: 300
            useRootNavigator: false
            onClosed: function (result) { listItem.call("onChanged", result) }
            Loader {
                id: openTile
                sourceComponent: tileComponent
            }
        }
    }

    // Made by name: the dialog's rows are ListItems themselves.
    property Component optionsDialog: null

    // Calls the delegate's callback of that name when it has one.
    function call(name, value) {
        if (delegate && typeof delegate[name] === "function")
            delegate[name](value)
    }

    // What a tap on the row runs.
    function tap() {
        switch (kind) {
        case "switch":
            call("onChanged", !(delegate.value === true))
            break
        case "radio":
            call("onTap")
            break
        case "options":
            showOptions()
            break
        case "open":
            openAction()
            break
        }
    }

    function showOptions() {
        const navigator = Kit.navigatorOf(listItem)
        if (!navigator) {
            console.warn("ListItem: no navigator above")
            return
        }
        if (!optionsDialog)
            optionsDialog = Qt.createComponent("OptionsDialog.qml")
        const d = delegate
        navigator.pushRoute(optionsDialog, {
            title: d.title || "",
            options: d.options || [],
            value: d.value,
            textBuilder: typeof d.textBuilder === "function" ? d.textBuilder : function (o) { return String(o) }
        }, function (result) {
            if (typeof d.onChanged === "function")
                d.onChanged(result)
        })
    }

    // The mobile view grows the page out of the row; otherwise the page is
    // pushed as a full page. Either way its result reaches onChanged.
    function openAction() {
        if (Kit.isMobileView()) {
            if (openContainer)
                openContainer.openContainer()
            return
        }
        const d = delegate
        Kit.showExtend(listItem, d.page, { blur: false, forcePage: true }, function (result) {
            if (typeof d.onChanged === "function")
                d.onChanged(result)
        })
    }
}

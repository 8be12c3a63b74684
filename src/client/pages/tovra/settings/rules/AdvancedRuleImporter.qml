import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// Takes many rule lines at once. Its text lives in the controller (any object
// with a `text` property: the owner's state). Every character typed or pasted
// is kept as it comes: the import checks each line as written and refuses
// what the core cannot read, with its reason.
//
// A text up to the size a text item handles well is edited in the field. A
// larger one, a pasted list as a rule, goes to the controller without the
// field ever taking it (ImportFieldGuard) and is shown by its first lines,
// its last lines and its count, with a button that empties the field; the
// import takes it whole all the same. Only a text that comes from outside the
// field (a paste or drop, the text the importer opens with, what an import
// leaves) is held: a text typed in the field stays in it however long it
// grows. Keys typed into a held text go at its end, after its last line,
// where the caret shows; one that erases takes the character before the end.
// No key typed is lost: when the view changes between the two while the user
// types, the caret goes with it, at the end of the text.
//
// The field, with its box, is drawn on the frame's stage when it is given
// one (see OnStage): a whole pasted list changes nothing in the page's
// picture, and a keystroke or a blink of the cursor draws the field alone.
ColumnLayout {
    id: importer

    property QtObject controller
    // The frame's stage, or none (the field is then drawn in place).
    property Item stage: null

    // Past this length a field is made anew rather than emptied.
    readonly property int renewLength: 4096

    // Whether the user is typing in its field; takeFocus puts them there.
    readonly property bool holdsFocus: frame.area ? frame.area.activeFocus
                                                  : frame.heldInput ? frame.heldInput.activeFocus : false
    function takeFocus() {
        if (frame.area)
            frame.area.forceActiveFocus();
        else if (frame.heldInput)
            frame.heldInput.forceActiveFocus();
    }

    signal importRequested()
    // A text beyond the import's bounds was kept out of the field.
    signal textRefused()
    // A paste or drop brought no text.
    signal nothingPasted()

    spacing: 14

    RuleHintCard {
        Layout.fillWidth: true
        icon: "code"
        title: ShellTexts.rx("高级文本")
        body: ShellTexts.rx("一行一条规则，兼容常见规则写法；FINAL 会自动转换为 MATCH，PROXY 会自动转换为当前代理组。")
    }

    Label {
        objectName: "importLabel"
        Layout.fillWidth: true
        Layout.bottomMargin: -8
        text: ShellTexts.rx("批量导入")
        font.pixelSize: ShellTexts.px(12)
        color: ShellTheme.onSurfaceVariant
    }

    Item {
        id: frame

        readonly property real lineHeight: Math.ceil(metrics.height)
        // Set from the controller's text when it comes from outside the field.
        property bool held: false
        // The view made next takes the keys, the caret at the end of the text.
        property bool focusNext: false
        function follow() {
            const next = importer.controller ? RuleViews.importHeld(importer.controller.text) : false;
            if (next !== held && importer.holdsFocus)
                focusNext = true;
            held = next;
        }
        // The view made takes the keys when the one before had them.
        function takeFocusIfNext(item) {
            if (!focusNext)
                return;
            focusNext = false;
            item.forceActiveFocus();
            item.cursorPosition = item.length;
        }
        readonly property TextArea area: field.item ? field.item.area ?? null : null
        readonly property TextInput heldInput: field.item ? field.item.input ?? null : null
        readonly property Item heldClear: field.item ? field.item.clear ?? null : null
        // The field may be drawn on the stage, away from the importer's
        // place among the page's items: the keys go from it to what stands
        // before the importer, and on to 导入规则, as its place has it.
        function focusBefore() {
            const previous = importer.nextItemInFocusChain(false);
            if (previous)
                previous.forceActiveFocus(Qt.BacktabFocusReason);
        }
        // Set while an emptied field is made anew.
        property bool renewing: false

        Layout.fillWidth: true
        // 6 lines at least, 10 at most; more scroll. A held text fills ten,
        // or what its lines and its count take, whichever is more.
        implicitHeight: held ? Math.max(10 * lineHeight + 20, field.item ? field.item.implicitHeight : 0)
                             : Math.min(Math.max(area ? area.lineCount : 0, 6), 10) * lineHeight + 20

        Component.onCompleted: follow()

        FontMetrics {
            id: metrics

            font.family: "monospace"
            font.pixelSize: ShellTexts.px(13)
        }

        OnStage {
            id: staged

            objectName: "importFieldStage"
            anchors.fill: parent
            stage: importer.stage

            Rectangle {
                // Drawn on the stage, outside the importer's items: it takes
                // no keys, clicks or focus while the importer takes none (as
                // while it fades out).
                enabled: importer.enabled
                anchors.fill: parent
                radius: 14
                color: ShellTheme.fieldColor
                border.width: importer.holdsFocus ? 1.4 : 1
                border.color: importer.holdsFocus ? ShellTheme.brandGreen : ShellTheme.lineColor

                // Emptying a field of many lines would make its document take them
                // out one block at a time; a fresh field is made instead. The old one
                // leaves the window at once, while the owner empties it: left there
                // until the next frame, it walks all its lines whenever the rules
                // list beside it moves, as it does when the import lands. The fresh
                // one is made after that turn of the event loop, which the import's
                // rows already fill.
                Loader {
                    id: field

                    function renew() {
                        frame.renewing = true;
                        Qt.callLater(field.refill);
                    }
                    function refill() {
                        frame.renewing = false;
                    }

                    anchors.fill: parent
                    sourceComponent: frame.renewing ? null : frame.held ? heldComponent : fieldComponent
                }
            }

            // The dim of a shell dialog, over the field as over the picture.
            Rectangle {
                // Drawn on the stage, outside the importer's items: it takes
                // no keys, clicks or focus while the importer takes none (as
                // while it fades out).
                enabled: importer.enabled
                anchors.fill: parent
                radius: 14
                visible: color.a > 0
                color: staged.veil
            }
        }

        Component {
            id: fieldComponent

            // A plain flickable rather than a scroll view: the view takes
            // every turn of the wheel over it, also with nothing to scroll,
            // and the page under the pointer would not move. With all its
            // lines in view the field leaves the wheel to the page.
            Flickable {
                readonly property alias area: area

                interactive: contentHeight > height || contentWidth > width
                // A field made while the keys come to it (after a held list
                // is emptied or imported) puts its caret in view before the
                // view has its size, which moved its content sideways past
                // its start (the placeholder drawn a padding to the right).
                // Nothing here scrolls before the start.
                onContentXChanged: {
                    if (contentX < originX)
                        contentX = originX;
                }
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ShellScrollBar {}
                ScrollBar.horizontal: ScrollBar {}

                TextArea.flickable: TextArea {
                    id: area

                    objectName: "importField"
                    font: metrics.font
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.NoWrap
                    selectByMouse: true
                    background: null
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 10
                    bottomPadding: 10
                    placeholderText: "DOMAIN-SUFFIX,example.com,PROXY\nDOMAIN-KEYWORD,github,PROXY\nGEOIP,CN,DIRECT,no-resolve\nFINAL,PROXY"
                    placeholderTextColor: ShellTheme.onSurfaceVariant
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase

                    // A text beyond the import's bounds is never laid out:
                    // the field keeps what it shows and the dialog tells why.
                    // A held one is shown by the held view, which replaces
                    // this field.
                    function pull() {
                        if (!importer.controller || text === importer.controller.text)
                            return;
                        const next = importer.controller.text;
                        if (!RuleViews.importTextFits(next))
                            importer.textRefused();
                        else if (!RuleViews.importHeld(next))
                            text = next;
                    }

                    Component.onCompleted: {
                        pull();
                        frame.takeFocusIfNext(area);
                    }
                    onTextChanged: {
                        if (importer.controller && importer.controller.text !== text)
                            importer.controller.text = text;
                    }
                    // A rule line holds no tab: Tab and Shift+Tab move on,
                    // as from any field, to 导入规则 and back.
                    Keys.onTabPressed: event => {
                        event.accepted = true;
                        importButton.forceActiveFocus(Qt.TabFocusReason);
                    }
                    Keys.onBacktabPressed: event => {
                        event.accepted = true;
                        frame.focusBefore();
                    }

                    ImportFieldGuard {
                        target: area
                        controller: importer.controller
                        onRefused: importer.textRefused()
                        onNothingPasted: importer.nothingPasted()
                    }
                }
            }
        }

        // A held text: its first lines, its last lines with the caret after
        // them, its count and a way to empty it.
        Component {
            id: heldComponent

            Item {
                id: heldView

                readonly property alias input: heldInput
                readonly property alias clear: clearButton
                readonly property var lines: RuleViews.importShown(importer.controller ? importer.controller.text : "")
                readonly property var tail: lines.tail
                // Select all takes the whole text: the next paste, typed key,
                // Backspace or Delete replaces it. Any change of the text,
                // a press or the focus going ends it.
                property bool allSelected: false

                objectName: "importHeld"
                // Every line shown whole above the count.
                implicitHeight: tailLines.y + tailLines.height + 6 + heldFooter.height + heldFooter.anchors.bottomMargin

                Component.onCompleted: frame.takeFocusIfNext(heldInput)

                // A press anywhere on the held text puts the caret at its end.
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.IBeamCursor
                    onPressed: {
                        heldView.allSelected = false;
                        heldInput.forceActiveFocus();
                    }
                }

                // The whole text selected, its lines under the selection's tint.
                Rectangle {
                    objectName: "importHeldSelection"
                    x: 12
                    y: preview.y
                    width: parent.width - 24
                    height: tailLines.y + tailLines.height - preview.y
                    visible: heldView.allSelected
                    radius: 4
                    color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.22)
                }

                Connections {
                    target: importer.controller
                    ignoreUnknownSignals: true

                    function onTextChanged() {
                        heldView.allSelected = false;
                    }
                }

                Text {
                    id: preview

                    objectName: "importPreview"
                    x: 14
                    y: 10
                    width: parent.width - 28
                    height: heldView.lines.headLines > 0 ? implicitHeight : 0
                    visible: heldView.lines.headLines > 0
                    // Cuts long lines at the side.
                    clip: true
                    font: metrics.font
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    color: ShellTheme.onSurfaceVariant
                    text: heldView.lines.head
                }

                Column {
                    id: tailLines

                    x: 14
                    y: preview.y + preview.height
                    width: parent.width - 28

                    // Between the first lines and the last.
                    Text {
                        objectName: "importHeldGap"
                        visible: heldView.lines.gap
                        font: metrics.font
                        color: ShellTheme.onSurfaceVariant
                        text: "⋯"
                    }

                    Repeater {
                        model: heldView.tail.slice(0, -1)

                        Text {
                            required property string modelData

                            objectName: "importTailLine"
                            width: tailLines.width
                            font: metrics.font
                            textFormat: Text.PlainText
                            elide: Text.ElideLeft
                            color: ShellTheme.onSurfaceVariant
                            text: modelData
                        }
                    }

                    // The last line, and after it the caret where keys go.
                    Row {
                        objectName: "importHeldEnd"
                        width: tailLines.width

                        Text {
                            objectName: "importHeldLast"
                            width: Math.min(implicitWidth, tailLines.width - heldInput.width)
                            font: metrics.font
                            textFormat: Text.PlainText
                            elide: Text.ElideLeft
                            color: ShellTheme.onSurfaceVariant
                            text: heldView.tail.length > 0 ? heldView.tail[heldView.tail.length - 1] : ""
                        }

                        // Takes each key and each piece an input method
                        // commits, and hands it to the end of the text; what
                        // an input method is still composing shows here.
                        TextInput {
                            id: heldInput

                            objectName: "importHeldInput"
                            width: Math.max(implicitWidth, 2)
                            font: metrics.font
                            color: ShellTheme.onSurface
                            selectByMouse: false
                            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase

                            // What was committed goes to the end of the text (in
                            // place of it, when all is selected) once the input
                            // method has nothing in composition: emptying the
                            // input would end that composition and lose it.
                            // Until then it shows here, where it will go.
                            function handOver() {
                                if (text.length === 0 || preeditText.length > 0 || !importer.controller)
                                    return;
                                const typed = text;
                                const replacing = heldView.allSelected;
                                text = "";
                                importer.controller.text = replacing ? typed : importer.controller.text + typed;
                            }

                            Keys.onBacktabPressed: event => {
                                event.accepted = true;
                                frame.focusBefore();
                            }

                            onTextChanged: handOver()
                            onPreeditTextChanged: handOver()
                            onActiveFocusChanged: {
                                if (!activeFocus)
                                    heldView.allSelected = false;
                            }
                            onAccepted: {
                                if (importer.controller)
                                    importer.controller.text = heldView.allSelected ? "\n"
                                                                                    : importer.controller.text + "\n";
                            }
                            Keys.onPressed: event => {
                                if (event.matches(StandardKey.SelectAll)) {
                                    heldView.allSelected = true;
                                    event.accepted = true;
                                    return;
                                }
                                // Copy and cut take the whole text selected.
                                const copying = event.matches(StandardKey.Copy);
                                if (heldView.allSelected && importer.controller
                                        && (copying || event.matches(StandardKey.Cut))) {
                                    RuleViews.copyHeldText(importer.controller.text);
                                    if (!copying)
                                        importer.controller.text = "";
                                    event.accepted = true;
                                    return;
                                }
                                const erasing = event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete;
                                // A typed key replaces the selection as it is handed over.
                                if (heldView.allSelected && !erasing && event.text.length === 0
                                        && !event.matches(StandardKey.Paste))
                                    heldView.allSelected = event.key === Qt.Key_Control || event.key === Qt.Key_Shift
                                                           || event.key === Qt.Key_Alt || event.key === Qt.Key_Meta;
                                if (!erasing || text.length > 0 || preeditText.length > 0 || !importer.controller)
                                    return;
                                if (heldView.allSelected)
                                    importer.controller.text = "";
                                else if (event.key === Qt.Key_Backspace)
                                    importer.controller.text = RuleViews.withoutLastCharacter(importer.controller.text);
                                else
                                    return;
                                event.accepted = true;
                            }

                            ImportFieldGuard {
                                target: heldInput
                                controller: importer.controller
                                appending: true
                                replacing: heldView.allSelected
                                onRefused: importer.textRefused()
                                onNothingPasted: importer.nothingPasted()
                            }
                        }
                    }
                }

                RowLayout {
                    id: heldFooter

                    objectName: "importHeldFooter"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 14
                    anchors.rightMargin: 8
                    anchors.bottomMargin: 6
                    spacing: 8

                    Label {
                        objectName: "importHeldCount"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        font.pixelSize: ShellTexts.px(12)
                        color: ShellTheme.onSurfaceVariant
                        text: ShellTexts.tx("共 %1 行，这里只显示开头和末尾几行",
                                            "%1 lines; only the first and last few are shown here")
                                  .arg(importer.controller ? RuleViews.importLineCount(importer.controller.text) : 0)
                    }
                    InlineActionButton {
                        id: clearButton

                        objectName: "importClear"
                        KeyNavigation.tab: importButton
                        iconName: "clear_all"
                        text: ShellTexts.tx("清空", "Clear")
                        // The field made empty takes the keys typed next.
                        pressAction: () => {
                            frame.focusNext = true;
                            if (importer.controller)
                                importer.controller.text = "";
                        }
                    }
                }
            }
        }

        // Outside the field, which it may replace.
        Connections {
            target: importer.controller
            ignoreUnknownSignals: true

            function onTextChanged() {
                // What the field wrote itself is typed: it stays in the field.
                if (!frame.area || frame.area.text !== importer.controller.text)
                    frame.follow();
                if (!frame.area || frame.held)
                    return;
                if (importer.controller.text.length === 0 && frame.area.length > importer.renewLength)
                    field.renew();
                else
                    frame.area.pull();
            }
        }
    }

    Button {
        id: importButton

        objectName: "importRules"
        KeyNavigation.backtab: frame.held ? frame.heldClear : frame.area
        font.pixelSize: ShellTexts.px(14)
        Layout.fillWidth: true
        implicitHeight: 46
        background: Rectangle {
            radius: 12
            color: parent.down ? Qt.darker(ShellTheme.brandGreen, 1.12) : ShellTheme.brandGreen
        }
        contentItem: Item {
            implicitWidth: caption.implicitWidth
            implicitHeight: caption.implicitHeight

            Row {
                id: caption

                anchors.centerIn: parent
                spacing: 8

                Text {
                    font.family: "Material Icons"
                    font.pixelSize: 19
                    text: "checklist"
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }

                Label {
                    font.pixelSize: ShellTexts.px(14)
                    text: ShellTexts.rx("导入规则")
                    color: "white"
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        onClicked: importer.importRequested()
    }
}

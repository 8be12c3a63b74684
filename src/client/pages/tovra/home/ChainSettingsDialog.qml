import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home

// The chain proxy panel in a dialog: at most 680 wide, scrolling when the
// window is short. Saving hands the settings to `saveAction` (with the group
// it was opened for) and closes the dialog; the panel's close button, or a
// tap outside, closes it without saving.
TovraModalDialog {
    id: dialog

    property ChainSettings initial
    // A text, or null.
    property var suggestedEntry: null
    // The home page it was opened from, whose chain state the panel follows.
    property HomePageModel home: null
    // The group whose selection becomes the entry ("" for none).
    property string group
    // function (settings, group)
    property var saveAction: null
    property alias panel: chainPanel

    width: Math.min(680, Math.max(280, viewWidth - 48))
    height: Math.min(chainPanel.implicitHeight, Math.max(280, viewHeight - 48))

    contentItem: Flickable {
        clip: true
        contentWidth: width
        contentHeight: chainPanel.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ShellScrollBar {}

        ChainPanel {
            id: chainPanel
            objectName: "chainPanel"
            width: parent.width
            initial: dialog.initial
            suggestedEntry: dialog.suggestedEntry
            home: dialog.home
            onClose: dialog.finish(undefined)
            onSave: settings => {
                if (typeof dialog.saveAction === "function")
                    dialog.saveAction(settings, dialog.group);
                dialog.finish(true);
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// The shell's styled text input: a filled, outlined field with a floating
// label, a hint, an icon before the text, an error line under it and, for
// secret text, a show/hide control. The form owns the text (`text`); every
// edit, typed or pasted, passes the filter first. Enter emits `submitted`.
Item {
    id: input

    property alias text: field.text
    property string label
    property string hint
    // A "Material Icons" glyph name.
    property string icon
    property bool obscure: false
    // "text", "visiblePassword" (secret texts and codes) or "email".
    property string keyboard: "text"
    // ShellForms.None, ShellForms.Ascii or ShellForms.Email.
    property int filter: ShellForms.None
    // Empty hides the error line.
    property string errorText
    property bool toggle: false
    property bool revealed: false
    readonly property bool hidden: obscure && !revealed
    readonly property bool hasError: errorText.length > 0
    // The show/hide control's tooltip, the same in every language.
    readonly property string toggleTip: revealed ? "隐藏密码" : "显示密码"
    readonly property alias field: field
    // The keys' ring goes around the whole box, not the line of text.
    readonly property Item focusRingTarget: frame

    signal submitted(string text)

    implicitWidth: 320
    implicitHeight: frame.height + (errorLine.visible ? errorLine.height + 6 : 0)

    Rectangle {
        id: frame

        objectName: "inputFrame"
        width: input.width
        height: 56
        radius: 14
        color: ShellTheme.fieldColor
        border.width: field.activeFocus ? 1.4 : 1
        border.color: input.hasError ? ShellTheme.errorColor
                                     : field.activeFocus ? ShellTheme.brandGreen : ShellTheme.lineColor

        // The field is a line at the foot of the box: a press anywhere else
        // in the box, on the label, the icon or the margins, would reach
        // nothing and leave the keys with whichever field had them. It puts
        // the caret in this field, where the text beside the press is.
        MouseArea {
            objectName: "inputBox"
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onPressed: mouse => {
                field.forceActiveFocus(Qt.MouseFocusReason);
                const at = mapToItem(field, mouse.x, mouse.y);
                field.cursorPosition = field.positionAt(at.x, field.height / 2);
            }
        }

        Text {
            id: leadingIcon

            objectName: "inputIcon"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            visible: input.icon.length > 0
            font.family: "Material Icons"
            font.pixelSize: 20
            text: input.icon
            color: field.activeFocus && !input.hasError ? ShellTheme.brandTextColor : ShellTheme.onSurfaceVariant
        }

        Text {
            id: floatingLabel

            readonly property bool floating: field.activeFocus || field.text.length > 0

            objectName: "inputLabel"
            x: field.x
            y: floating ? 7 : (frame.height - height) / 2
            font.pixelSize: ShellTexts.px(floating ? 11.5 : 15)
            text: input.label
            color: input.hasError ? ShellTheme.errorColor
                                  : field.activeFocus ? ShellTheme.brandTextColor : ShellTheme.onSurfaceVariant
            Behavior on y { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }

        TextField {
            id: field

            objectName: "inputField"
            anchors.left: leadingIcon.visible ? leadingIcon.right : parent.left
            anchors.leftMargin: leadingIcon.visible ? 12 : 16
            anchors.right: toggleButton.visible ? toggleButton.left : parent.right
            anchors.rightMargin: toggleButton.visible ? 2 : 14
            // Under a label the text sits low, the label floating above it;
            // without one it is centred, on the line of the icon.
            y: input.label.length > 0 ? parent.height - height - 4 : Math.round((parent.height - height) / 2)
            height: 30
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            background: null
            font.pixelSize: ShellTexts.px(15)
            color: ShellTheme.onSurface
            selectByMouse: true
            // The hint stands where the label lies until the field takes the
            // focus; a field without a label shows it whenever it is empty.
            placeholderText: activeFocus || input.label.length === 0 ? input.hint : ""
            placeholderTextColor: ShellTheme.onSurfaceVariant
            echoMode: input.hidden ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            // No correction or suggestions: these are addresses, codes and secrets.
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                              | (input.keyboard === "email" ? Qt.ImhEmailCharactersOnly : 0)
                              | (input.keyboard === "visiblePassword" ? Qt.ImhSensitiveData : 0)

            onTextEdited: {
                const edit = ShellForms.filterEdit(input.filter, text, cursorPosition);
                if (edit.text !== text) {
                    text = edit.text;
                    cursorPosition = edit.cursor;
                }
            }
            onAccepted: input.submitted(text)
        }

        ToolButton {
            id: toggleButton

            objectName: "revealToggle"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            visible: input.toggle
            focusPolicy: Qt.NoFocus
            font.family: "Material Icons"
            // The glyph's name must reach the font as written.
            font.capitalization: Font.MixedCase
            font.pixelSize: 20
            text: input.revealed ? "visibility_off" : "visibility"
            ToolTip.visible: hovered
            ToolTip.text: input.toggleTip
            onClicked: input.revealed = !input.revealed
        }
    }

    Text {
        id: errorLine

        objectName: "inputError"
        anchors.top: frame.bottom
        anchors.topMargin: 6
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: parent.right
        visible: input.hasError
        text: input.errorText
        wrapMode: Text.Wrap
        font.pixelSize: ShellTexts.px(12)
        color: ShellTheme.errorColor
    }
}

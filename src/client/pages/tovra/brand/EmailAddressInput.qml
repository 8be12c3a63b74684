import QtQuick
import Tovra.Pages.Brand

// An e-mail address input: only ASCII letters, digits and @ . _ + - can be
// typed or pasted, and the result of the e-mail check follows each
// keystroke in the error line. An empty input shows no error; the form's
// own check refuses it when it is sent.
XInput {
    hint: "请输入完整邮箱地址"
    icon: "alternate_email"
    obscure: false
    keyboard: "email"
    filter: ShellForms.Email
    toggle: false
    errorText: ShellForms.validateEmailInput(text, false)
}

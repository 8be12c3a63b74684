import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Home
import Tovra.Views

// The chain proxy panel: the chain's status and entry node, and the form for
// the user's own exit proxy. The texts are shown as written in every
// language. It neither stores nor applies anything: "保存并应用" hands the
// checked settings to `save`, and the close button asks for `close`; the
// owner does the rest. The `enabled` flag passes through unchanged.
Rectangle {
    id: panel

    // The saved settings the form starts from; a different object starts the
    // form again, the same one keeps what was typed.
    property ChainSettings initial
    // The node chosen on the home page (a text, or null for none).
    property var suggestedEntry: null
    // The home page it was opened from: the status follows the chain's
    // state while the panel is open (null: the state it was opened with).
    property HomePageModel home: null
    // Side by side from this width on, else one under the other.
    readonly property bool wide: width >= 520
    // The form behind the fields.
    property alias form: chainForm

    signal close()
    signal save(ChainSettings settings)

    // Checks the form and hands the settings on; a failure is shown as a
    // transient message and keeps what was typed.
    function apply() {
        const settings = chainForm.apply();
        if (settings)
            panel.save(settings);
    }

    implicitWidth: 560
    implicitHeight: content.implicitHeight + 2 * padding
    readonly property real padding: 22
    readonly property real gap: 12
    radius: 24
    color: ShellTheme.panelColor
    border.width: 1
    border.color: ShellTheme.lineColor

    ChainPanelModel {
        id: chainForm

        initial: panel.initial
        suggestedEntry: panel.suggestedEntry
        home: panel.home
    }

    // One filled, outlined field with a label and a leading icon; the text is
    // the form's.
    component ChainTextField: XInput {
        // "number" for digits, anything else for plain text.
        property string keyboardType
        property bool obscured: false

        obscure: obscured
        keyboard: obscured ? "visiblePassword" : "text"
        field.inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                | (obscured ? Qt.ImhSensitiveData | Qt.ImhHiddenText : 0)
                                | (keyboardType === "number" ? Qt.ImhDigitsOnly : 0)
    }

    // A rounded pill in one colour: green when positive, amber-brown
    // otherwise.
    component StatusPill: Rectangle {
        id: pill

        property string label
        property bool positive
        readonly property color tone: positive ? ShellTheme.brandGreen : ShellTheme.cautionTextColor

        implicitWidth: pillText.implicitWidth + 20
        implicitHeight: pillText.implicitHeight + 8
        radius: height / 2
        color: ShellTheme.atOpacity(tone, 0.10)
        border.width: 1
        border.color: ShellTheme.atOpacity(tone, 0.45)

        Text {
            id: pillText

            objectName: "statusPillText"
            anchors.centerIn: parent
            text: pill.label
            font.pixelSize: ShellTexts.px(12)
            font.weight: Font.DemiBold
            color: pill.tone
        }
    }

    Column {
        id: content

        objectName: "chainContent"
        x: panel.padding
        y: panel.padding
        width: panel.width - 2 * panel.padding
        spacing: 16

        Item {
            id: header

            width: parent.width
            height: Math.max(iconBox.height, closeButton.height)

            Rectangle {
                id: iconBox

                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                radius: 12
                color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.14)

                KitIcon {
                    anchors.centerIn: parent
                    name: "account_tree"
                    size: 22
                    color: ShellTheme.brandTextColor
                }
            }
            Text {
                id: title

                objectName: "chainTitle"
                anchors.left: iconBox.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "链式代理"
                font.pixelSize: ShellTexts.px(18)
                font.weight: Font.Bold
                color: ShellTheme.onSurface
            }
            StatusPill {
                objectName: "statusPill"
                anchors.left: title.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                label: chainForm.statusText
                positive: chainForm.statusPositive
            }
            ToolButton {
                id: closeButton

                objectName: "closeButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                contentItem: KitIcon { name: "close"; size: 20; color: ShellTheme.onSurfaceVariant }
                ToolTip.visible: hovered
                ToolTip.text: "关闭"
                Accessible.name: "关闭"
                onClicked: panel.close()
            }
        }

        // Why the saved chain carries no traffic, under the pill.
        Text {
            objectName: "statusReason"
            width: parent.width
            visible: text.length > 0
            text: chainForm.statusReason
            wrapMode: Text.Wrap
            font.pixelSize: ShellTexts.px(13)
            font.weight: Font.DemiBold
            color: ShellTheme.cautionTextColor
        }

        Text {
            objectName: "chainNote"
            width: parent.width
            text: "入口节点跟随首页「节点选择」，链路顺序：tovra 入口 -> 用户落地代理。"
            wrapMode: Text.Wrap
            font.pixelSize: ShellTexts.px(13)
            color: ShellTheme.onSurfaceVariant
        }

        Rectangle {
            objectName: "entryBox"
            width: parent.width
            height: entryColumn.implicitHeight + 24
            radius: 16
            color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.08)
            border.width: 1
            border.color: ShellTheme.atOpacity(ShellTheme.brandGreen, 0.22)

            KitIcon {
                id: globe

                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "public"
                size: 22
                color: ShellTheme.brandTextColor
            }
            Column {
                id: entryColumn

                anchors.left: globe.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3

                Text {
                    text: "当前入口节点"
                    font.pixelSize: ShellTexts.px(12)
                    color: ShellTheme.onSurfaceVariant
                }
                Text {
                    objectName: "entryLabel"
                    width: parent.width
                    text: chainForm.entryLabel
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: ShellTexts.px(15)
                    font.weight: Font.DemiBold
                    color: chainForm.hasEntry ? ShellTheme.onSurface : ShellTheme.onSurfaceVariant
                }
            }
        }

        // Exactly one of the two is selected; choosing one sets the protocol.
        Rectangle {
            objectName: "protocolSelector"
            width: segments.width + 2
            height: segments.height + 2
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: ShellTheme.lineColor

            Row {
                id: segments

                x: 1
                y: 1

                Repeater {
                    model: [{ label: "SOCKS5", value: "socks5" }, { label: "HTTP", value: "http" }]

                    delegate: Button {
                        id: segment

                        required property var modelData
                        readonly property bool selected: chainForm.protocol === modelData.value

                        objectName: "protocol_" + modelData.value
                        width: 112
                        height: 38
                        topInset: 0
                        bottomInset: 0
                        leftInset: 0
                        rightInset: 0
                        flat: true
                        highlighted: selected
                        background: Rectangle {
                            radius: 11
                            color: segment.selected ? ShellTheme.atOpacity(ShellTheme.brandGreen, 0.16)
                                                    : segment.hovered ? ShellTheme.atOpacity(ShellTheme.lineColor, 0.5)
                                                                      : "transparent"
                        }
                        contentItem: Text {
                            text: segment.modelData.label
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: ShellTexts.px(14)
                            font.weight: segment.selected ? Font.Bold : Font.Medium
                            color: segment.selected ? ShellTheme.brandTextColor : ShellTheme.onSurfaceVariant
                        }
                        onClicked: chainForm.protocol = modelData.value
                    }
                }
            }
        }

        Item {
            id: addressRow

            width: parent.width
            height: panel.wide ? serverField.height : portField.y + portField.height

            ChainTextField {
                id: serverField

                objectName: "serverField"
                width: panel.wide ? (addressRow.width - panel.gap) * 3 / 4 : addressRow.width
                label: "落地代理服务器"
                icon: "dns"
                text: chainForm.server
                onTextChanged: chainForm.server = text
            }
            ChainTextField {
                id: portField

                objectName: "portField"
                x: panel.wide ? serverField.width + panel.gap : 0
                y: panel.wide ? 0 : serverField.height + panel.gap
                width: panel.wide ? (addressRow.width - panel.gap) / 4 : addressRow.width
                label: "端口"
                icon: "numbers"
                keyboardType: "number"
                text: chainForm.port
                onTextChanged: chainForm.port = text
            }
        }

        Item {
            id: accountRow

            width: parent.width
            height: panel.wide ? usernameField.height : passwordField.y + passwordField.height

            ChainTextField {
                id: usernameField

                objectName: "usernameField"
                width: panel.wide ? (accountRow.width - panel.gap) / 2 : accountRow.width
                label: "用户名（可选）"
                icon: "person"
                text: chainForm.username
                onTextChanged: chainForm.username = text
            }
            ChainTextField {
                id: passwordField

                objectName: "passwordField"
                x: panel.wide ? usernameField.width + panel.gap : 0
                y: panel.wide ? 0 : usernameField.height + panel.gap
                width: panel.wide ? (accountRow.width - panel.gap) / 2 : accountRow.width
                label: "密码（可选）"
                icon: "lock"
                obscured: true
                text: chainForm.password
                onTextChanged: chainForm.password = text
            }
        }

        Item {
            width: parent.width
            height: saveButton.height

            Button {
                id: saveButton

                objectName: "saveButton"
                font.pixelSize: ShellTexts.px(14)
                anchors.right: parent.right
                height: 44
                topInset: 0
                bottomInset: 0
                leftPadding: 20
                rightPadding: 22
                background: Rectangle {
                    radius: height / 2
                    color: saveButton.down ? Qt.darker(ShellTheme.brandGreen, 1.1) : ShellTheme.brandGreen
                }
                contentItem: Row {
                    spacing: 6

                    KitIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "check"
                        size: 18
                        color: ShellTheme.onBrandColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "保存并应用"
                        font.pixelSize: ShellTexts.px(14)
                        font.weight: Font.DemiBold
                        color: ShellTheme.onBrandColor
                    }
                }
                onClicked: panel.apply()
            }
        }
    }
}

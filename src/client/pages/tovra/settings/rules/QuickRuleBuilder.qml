import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// Composes one rule from a kind, a policy, a content and the no-resolve
// option. It holds none of them: they come from the owner's state, and every
// pick goes back to it through the signals.
ColumnLayout {
    id: builder

    readonly property RuleTexts ruleTexts: RuleTexts {}

    // RuleViews.kinds and RuleViews.policies, or the owner's own lists of
    // the same shape.
    property var kinds: []
    property var policies: []
    // One of the kinds.
    property var selectedKind: ({})
    property string selectedPolicy
    property bool noResolve: false
    // The content field's text lives here (see RuleTextField).
    property QtObject contentController

    // Whether the user is typing in its field; takeFocus puts them there.
    readonly property bool holdsFocus: contentInput.field.activeFocus
    function takeFocus() {
        if (needsContent)
            contentInput.field.forceActiveFocus();
    }

    readonly property bool wide: width >= 620
    readonly property bool needsContent: selectedKind.needsContent ?? true

    signal kindPicked(string type)
    signal policyPicked(string policy)
    signal noResolveSwitched(bool value)
    signal addRequested()
    // A paste was kept out of the content field: too long, or it brought no
    // text.
    signal contentRefused()
    signal nothingPasted()

    spacing: 14

    RuleHintCard {
        objectName: "kindHint"
        Layout.fillWidth: true
        icon: builder.selectedKind.icon ?? ""
        title: ShellTexts.rx(builder.selectedKind.label ?? "")
        body: ShellTexts.rx(builder.selectedKind.hint ?? "")
    }

    Item {
        id: pickers

        readonly property real gap: 12

        Layout.fillWidth: true
        implicitHeight: builder.wide ? kindPicker.height : kindPicker.height + gap + policyPicker.height

        RuleDropdown {
            id: kindPicker

            objectName: "kindPicker"
            width: builder.wide ? (pickers.width - pickers.gap) * 3 / 5 : pickers.width
            label: ShellTexts.rx("规则类型")
            value: builder.selectedKind.type
            options: ruleTexts.kindOptions(builder.kinds)
            onPicked: (value) => builder.kindPicked(value)
        }

        RuleDropdown {
            id: policyPicker

            objectName: "policyPicker"
            x: builder.wide ? kindPicker.width + pickers.gap : 0
            y: builder.wide ? 0 : kindPicker.height + pickers.gap
            width: builder.wide ? pickers.width - kindPicker.width - pickers.gap : pickers.width
            label: ShellTexts.rx("策略")
            value: builder.selectedPolicy
            options: ruleTexts.policyOptions(builder.policies)
            onPicked: (value) => builder.policyPicked(value)
        }
    }

    RuleTextField {
        id: contentInput

        objectName: "contentField"
        Layout.fillWidth: true
        visible: builder.needsContent
        controller: builder.contentController
        label: ShellTexts.rx("匹配内容")
        hint: builder.selectedKind.example ?? ""
        onSubmitted: builder.addRequested()
        onContentRefused: builder.contentRefused()
        onNothingPasted: builder.nothingPasted()
    }

    RuleFinalCard {
        objectName: "finalCard"
        Layout.fillWidth: true
        visible: !builder.needsContent
        policyLabel: ruleTexts.targetLabel(builder.selectedPolicy)
    }

    RuleNoResolveSwitch {
        objectName: "noResolveOption"
        Layout.fillWidth: true
        visible: builder.selectedKind.offersNoResolve ?? false
        value: builder.noResolve
        onSwitched: (value) => builder.noResolveSwitched(value)
    }

    Button {
        id: addButton

        objectName: "addRule"
        // A click leaves the keys in the content field, for the next rule.
        focusPolicy: Qt.TabFocus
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
                    text: "add"
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }

                Label {
                    font.pixelSize: ShellTexts.px(14)
                    text: ShellTexts.rx("添加规则")
                    color: "white"
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        onClicked: builder.addRequested()
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The rules pane: a fixed top bar (back, title, add) over the editor and the
// stored rules in the order the core matches them. New rules come in at the
// top of the list, right under the editor, and the pane does not move: the
// editor (and a pointer over 添加规则) stays where it was. Rows are made as
// they scroll into view, so a long list opens as fast as a short one.
Item {
    id: pane

    property SettingsPageModel platformOwner
    property var backAction: null
    // Where the import field is drawn, over the frame's still picture (see
    // AdvancedRuleImporter), or none.
    property Item stage: null
    readonly property CustomRulesModel model: rules

    CustomRulesModel {
        id: rules
        settings: pane.platformOwner
        english: ShellLocale.isEnglish
        traditional: ShellLocale.isTraditionalChinese
        Component.onCompleted: Qt.callLater(rules.start)
    }

    Item {
        id: topBar
        width: parent.width
        height: 56
        RoundIconButton {
            objectName: "rulesBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            framed: true
            tooltip: ShellTexts.tx("返回", "Back")
            iconName: "arrow_back"
            pressAction: pane.backAction
        }
        Label {
            anchors.centerIn: parent
            width: parent.width - 128
            horizontalAlignment: Text.AlignHCenter
            text: ShellTexts.tx("自定义规则", "Custom Rules")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: ShellTexts.px(18)
            font.weight: 800
            color: ShellTheme.brandTextColor
        }
        RoundIconButton {
            objectName: "rulesAddTop"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            framed: true
            tooltip: ShellTexts.tx("添加规则", "Add Rule")
            iconName: "add"
            pressAction: () => rules.addQuickRule()
        }
    }

    ListView {
        id: list
        objectName: "ruleList"
        anchors.top: topBar.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(668, parent.width)
        clip: true
        // No current row, ever: a list view hands the focus to its current
        // row whenever that row changes, as it does with each new rule at
        // the top, and the editor's field in the header would lose the keys.
        // The list is the view's model from the start (empty while the rules
        // load): a model given to the view later makes its first row current
        // whatever was asked here.
        model: rules.rules
        currentIndex: -1
        ScrollBar.vertical: ShellScrollBar {}
        reuseItems: true
        bottomMargin: 84

        header: Column {
            width: list.width
            spacing: 14
            bottomPadding: 10

            Row {
                spacing: 10
                Label {
                    text: "rule_folder"
                    font.family: "Material Icons"
                    font.pixelSize: 22
                    color: ShellTheme.brandGreen
                }
                Label {
                    text: ShellTexts.tx("规则", "Rules")
                    font.pixelSize: ShellTexts.px(16)
                    font.weight: 800
                    color: ShellTheme.brandTextColor
                }
            }
            Label {
                objectName: "rulesIntro"
                font.pixelSize: ShellTexts.px(14)
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: ShellTexts.tx("规则按从上到下顺序匹配，命中第一条即生效。添加、导入或删除后会同步应用到当前配置。",
                                    "Rules are matched from top to bottom. The first hit takes effect, and changes are applied to the current config.")
                color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.9)
            }
            Rectangle {
                objectName: "rulesNotice"
                width: parent.width
                height: Math.max(noticeIcon.implicitHeight, notice.implicitHeight) + 20
                radius: 12
                color: ShellTheme.atOpacity("#E79A2F", 0.12)
                border.color: ShellTheme.atOpacity("#E79A2F", 0.3)
                Text {
                    id: noticeIcon
                    objectName: "rulesNoticeIcon"
                    x: 12
                    y: 10
                    font.family: "Material Icons"
                    font.pixelSize: 19
                    text: "info"
                    color: notice.color
                }
                Label {
                    id: notice
                    objectName: "rulesNoticeText"
                    font.pixelSize: ShellTexts.px(14)
                    anchors.fill: parent
                    anchors.margins: 10
                    anchors.leftMargin: noticeIcon.x + noticeIcon.implicitWidth + 8
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: ShellTexts.tx("这里的修改需要重启 VPN 或切换节点后才会生效。",
                                        "Restart VPN or switch nodes for these changes to take effect.")
                    color: "#B56F12"
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: ShellTheme.lineColor
            }
            RuleEditorHeader {
                width: parent.width
                advanced: rules.advanced
                // Who was typing in the view that goes types on in the one
                // that comes.
                onModeSelected: advanced => {
                    const going = advanced ? builderView.item : importerView.item;
                    const typing = going !== null && going.holdsFocus;
                    rules.setAdvanced(advanced);
                    const coming = advanced ? importerView.item : builderView.item;
                    if (typing && coming !== null)
                        coming.takeFocus();
                }
            }
            // A change of mode cross-fades the quick builder and the
            // importer in 180 ms; the box takes the new one's height at once
            // and cuts the old one while it fades. The one that goes takes
            // no input meanwhile: it lies over the other, and keys and
            // clicks meant for the one shown would land in it.
            Item {
                id: modes

                readonly property bool fading: builderView.active && importerView.active

                width: parent.width
                height: rules.advanced ? importerView.height : builderView.height
                clip: fading

                Loader {
                    id: builderView

                    objectName: "builderView"
                    width: parent.width
                    opacity: rules.advanced ? 0 : 1
                    enabled: !rules.advanced
                    active: !rules.advanced || opacity > 0
                    visible: active
                    sourceComponent: builder
                    Behavior on opacity {
                        NumberAnimation { duration: 180 }
                    }
                }
                Loader {
                    id: importerView

                    objectName: "importerView"
                    width: parent.width
                    opacity: rules.advanced ? 1 : 0
                    enabled: rules.advanced
                    active: rules.advanced || opacity > 0
                    visible: active
                    sourceComponent: importer
                    Behavior on opacity {
                        NumberAnimation { duration: 180 }
                    }
                }
            }
            RuleListHeader {
                width: parent.width
                count: rules.count
            }
            ProgressBar {
                objectName: "rulesLoading"
                visible: rules.loading
                indeterminate: true
                width: parent.width
            }
            EmptyRuleList {
                visible: !rules.loading && rules.count === 0
                width: parent.width
            }
        }

        delegate: RuleRow {
            required property var model
            required property int index
            width: ListView.view ? ListView.view.width : 0
            rule: model.rule
            onDeleteRequested: rules.deleteRule(index)
        }
    }

    Component {
        id: builder
        QuickRuleBuilder {
            kinds: RuleViews.kinds
            policies: RuleViews.policies
            selectedKind: rules.selectedKind
            selectedPolicy: rules.selectedPolicy
            noResolve: rules.noResolve
            contentController: rules.contentField
            onKindPicked: type => rules.pickKind(type)
            onPolicyPicked: policy => rules.pickPolicy(policy)
            onNoResolveSwitched: value => rules.setNoResolve(value)
            onAddRequested: rules.addQuickRule()
            onContentRefused: rules.refuseLongContent()
            onNothingPasted: rules.refuseEmptyPaste()
        }
    }
    Component {
        id: importer
        AdvancedRuleImporter {
            controller: rules.importField
            stage: pane.stage
            onImportRequested: rules.importRules()
            onTextRefused: rules.refuseImportText()
            onNothingPasted: rules.refuseEmptyPaste()
        }
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Settings

// The diagnostics pane of the settings page: the newest report of this
// machine in the user's language, its cleaned copy for the clipboard, and the
// helper service's maintenance (one action at a time for the whole run).
Item {
    id: pane

    property SettingsPageModel platformOwner
    property var backAction: null
    readonly property DiagnosticsPaneModel model: diagnostics

    DiagnosticsPaneModel {
        id: diagnostics
        settings: pane.platformOwner
        Component.onCompleted: Qt.callLater(diagnostics.refresh)
    }

    TovraSubPageHeader {
        id: header
        width: parent.width
        title: ShellTexts.lx("Windows 兼容诊断")
        backAction: pane.backAction
        action: RoundIconButton {
            objectName: "refreshDiagnostics"
            framed: true
            tooltip: ShellTexts.tx("刷新诊断", "Refresh diagnostics")
            iconName: "refresh"
            pressAction: () => diagnostics.refresh()
        }
    }

    BusyIndicator {
        objectName: "diagnosticsLoading"
        anchors.centerIn: parent
        visible: !diagnostics.ready
    }

    // One entry; its texts in the view's language.
    component DiagnosticRow: PlainListTile {
        id: row
        required property var entry
        property DiagnosticsPaneModel source
        function shown(text) {
            return source ? source.shown(text, ShellLocale.isEnglish, ShellLocale.isTraditionalChinese) : text;
        }
        enabled: true
        iconName: entry.glyph
        accentColor: entry.color
        title: row.shown(entry.title)
        subtitle: row.shown(entry.detail)
        trailing: Rectangle {
            objectName: "diagnosticPill"
            width: Math.min(150, pillText.implicitWidth + 20)
            height: 26
            radius: 13
            color: ShellTheme.atOpacity(row.entry.color, 0.12)
            border.color: ShellTheme.atOpacity(row.entry.color, 0.22)
            Label {
                id: pillText
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: row.shown(row.entry.value)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: ShellTexts.px(12)
                font.weight: 700
                color: row.entry.color
            }
        }
    }

    component ActionRow: PlainListTile {
        id: actionRow
        required property int serviceAction
        property DiagnosticsPaneModel source
        property string running
        property string success
        property string failure
        // The running action (perhaps started before the pane was last
        // left) shows its progress in place of the chevron.
        readonly property bool busy: !!source && source.runningAction === serviceAction
        trailing: Item {
            width: 24
            height: 24
            Label {
                anchors.centerIn: parent
                visible: !actionRow.busy
                text: "chevron_right"
                font.family: "Material Icons"
                font.pixelSize: 22
                color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.7)
            }
            BusyIndicator {
                objectName: "serviceActionRunning"
                anchors.fill: parent
                padding: 0
                visible: actionRow.busy
                running: visible
            }
        }
        tapAction: !source || source.actionRunning ? null
                                                   : () => source.runAction(actionRow.serviceAction, actionRow.running,
                                                                            actionRow.success, actionRow.failure)
    }

    // After an action the report shown stays until the next one replaces
    // it, where the user scrolled to; only a refresh shows the progress.
    ScrollView {
        id: scroll
        objectName: "diagnosticsScroll"
        visible: diagnostics.ready
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        clip: true
        ScrollBar.vertical: ShellScrollBar {}

        Column {
            x: Math.max(0, (scroll.availableWidth - width) / 2)
            width: Math.min(560, scroll.availableWidth)
            bottomPadding: 84
            spacing: 0

            InfoStrip {
                width: parent.width
                iconName: "privacy_tip"
                accentColor: ShellTheme.actionBlue
                text: ShellTexts.tx("仅在本机生成，不会自动上传。复制内容已脱敏，不包含目录路径、原始日志或配置文件内容。",
                                    "Generated locally only. Copied diagnostics are sanitized and do not include paths, raw logs, or config contents.")
            }
            Item {
                width: 1
                height: 16
            }
            SettingsSection {
                objectName: "diagnosticsOverview"
                title: ShellTexts.tx("概览", "Overview")
                Repeater {
                    model: diagnostics.overview
                    DiagnosticRow {
                        required property var modelData
                        entry: modelData
                        source: diagnostics
                    }
                }
            }
            SettingsSection {
                objectName: "diagnosticsComponents"
                title: ShellTexts.tx("组件状态", "Components")
                Repeater {
                    model: diagnostics.components
                    DiagnosticRow {
                        required property var modelData
                        entry: modelData
                        source: diagnostics
                    }
                }
            }
            SettingsSection {
                objectName: "diagnosticsServices"
                title: ShellTexts.tx("服务与进程", "Services & Processes")
                Repeater {
                    model: diagnostics.services
                    DiagnosticRow {
                        required property var modelData
                        entry: modelData
                        source: diagnostics
                    }
                }
            }
            SettingsSection {
                title: ShellTexts.tx("后台服务维护", "Service Maintenance")
                ActionRow {
                    objectName: "startService"
                    source: diagnostics
                    serviceAction: 0
                    iconName: "play_circle"
                    accentColor: "#17C48B"
                    title: ShellTexts.tx("启动后台服务", "Start Service")
                    subtitle: ShellTexts.tx("无需管理员权限，尝试启动已安装的服务", "Starts the installed service without admin")
                    running: ShellTexts.tx("正在启动后台服务...", "正在启动后台服务...")
                    success: ShellTexts.tx("后台服务已启动", "后台服务已启动")
                    failure: ShellTexts.tx("后台服务启动失败", "后台服务启动失败")
                }
                SettingsDivider {}
                ActionRow {
                    objectName: "repairService"
                    source: diagnostics
                    serviceAction: 1
                    iconName: "build_circle"
                    accentColor: "#E79A2F"
                    title: ShellTexts.tx("修复后台服务", "Repair Service")
                    subtitle: ShellTexts.tx("需要管理员权限，重建服务注册信息", "Requires admin to repair service registration")
                    running: ShellTexts.tx("正在请求管理员权限修复后台服务...", "正在请求管理员权限修复后台服务...")
                    success: ShellTexts.tx("后台服务已修复", "后台服务已修复")
                    failure: ShellTexts.tx("后台服务修复失败", "后台服务修复失败")
                }
                SettingsDivider {}
                ActionRow {
                    objectName: "reinstallService"
                    source: diagnostics
                    serviceAction: 2
                    iconName: "restart_alt"
                    accentColor: "#2563EB"
                    title: ShellTexts.tx("重装后台服务", "Reinstall Service")
                    subtitle: ShellTexts.tx("需要管理员权限，删除后重新安装服务", "Requires admin to reinstall the service")
                    running: ShellTexts.tx("正在请求管理员权限重装后台服务...", "正在请求管理员权限重装后台服务...")
                    success: ShellTexts.tx("后台服务已重装", "后台服务已重装")
                    failure: ShellTexts.tx("后台服务重装失败", "后台服务重装失败")
                }
                SettingsDivider {}
                ActionRow {
                    objectName: "stopService"
                    source: diagnostics
                    serviceAction: 3
                    iconName: "stop_circle"
                    accentColor: "#E5484D"
                    title: ShellTexts.tx("停止后台服务", "Stop Service")
                    subtitle: ShellTexts.tx("仅用于排障，连接前会再次尝试启动", "For diagnostics only; connection will start it again")
                    running: ShellTexts.tx("正在停止后台服务...", "正在停止后台服务...")
                    success: ShellTexts.tx("后台服务已停止", "后台服务已停止")
                    failure: ShellTexts.tx("后台服务停止失败", "后台服务停止失败")
                }
            }
            ShellButton {
                objectName: "copyDiagnostics"
                width: parent.width
                iconName: "content_copy"
                text: ShellTexts.lx("复制诊断信息")
                onClicked: diagnostics.copyReport(ShellTexts.tx("Windows 兼容诊断信息已复制", "Diagnostics copied"))
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages

// Stands in for the sidebar until it is built: the four pages, the current
// one checked, and the signed-in e-mail.
Pane {
    id: sidebar

    property int page: 0
    property string email: ""
    property bool wide: true

    signal pageSelected(int page)

    width: wide ? 200 : 72
    padding: 8
    topPadding: 48

    ColumnLayout {
        anchors.fill: parent
        spacing: 4
        Repeater {
            model: [ShellTexts.lx("首页"), ShellTexts.lx("商城"), ShellTexts.lx("账户"), ShellTexts.lx("设置")]
            delegate: ItemDelegate {
                required property int index
                required property string modelData
                objectName: "sidebarPage" + index
                Layout.fillWidth: true
                text: sidebar.wide ? modelData : modelData.charAt(0)
                highlighted: sidebar.page === index
                onClicked: sidebar.pageSelected(index)
            }
        }
        Item {
            Layout.fillHeight: true
        }
        Label {
            Layout.fillWidth: true
            visible: sidebar.wide
            elide: Text.ElideRight
            text: sidebar.email
        }
    }
}

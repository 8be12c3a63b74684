import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovra.Pages

// Stands in for the home page until it is built: it takes the values the
// shell hands the home page and offers its requests as signals.
Item {
    id: page

    property var account: null
    property bool accountLoading: false
    property var plans: []
    property var clientConfig: ({})
    property var chainSettings: ({})
    property bool resetNoticeDismissed: false
    property bool checkInBusy: false
    property var checkInStatus: null
    property bool checkedInToday: false
    property bool checkInAttempted: false
    property bool tunChanging: false
    property bool tunTarget: false

    signal changeChainSettings(var settings, var group)
    signal refreshProfile(bool forceRuntimeRefresh, bool silent)
    signal buyResetTraffic
    signal startNewPeriod
    signal dismissResetNotice
    signal checkIn
    signal toggleTun(bool wanted)
    signal showAnnouncement
    signal openStore

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        TovraPageTitle {
            text: ShellTexts.lx("首页")
        }
        BusyIndicator {
            objectName: "accountLoading"
            visible: page.accountLoading
            running: visible
        }
        Button {
            objectName: "openStore"
            text: ShellTexts.lx("商城")
            onClicked: page.openStore()
        }
        Item {
            Layout.fillHeight: true
        }
    }
}

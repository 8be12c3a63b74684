import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tovra.Views

// The empty state: the illustration above a bold, lightened label, placed a
// quarter of the way from the centre towards the top.
//
//   NullStatus { label: qsTr("No data"); illustration: DataEmptyIllustration {} }
Item {
    id: status

    property string label
    property Item illustration: null

    Column {
        id: column
        objectName: "nullStatusColumn"
        anchors.horizontalCenter: parent.horizontalCenter
        // Alignment (0, -0.25): the free space shared 3 : 5 above and below.
        y: (status.height - height) * 0.375
        spacing: 16

        Item {
            id: illustrationHolder
            anchors.horizontalCenter: parent.horizontalCenter
            width: status.illustration ? status.illustration.implicitWidth : 0
            height: status.illustration ? status.illustration.implicitHeight : 0
        }

        Label {
            objectName: "nullStatusLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, status.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: status.label
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Qt.rgba(status.Material.foreground.r, status.Material.foreground.g, status.Material.foreground.b, 204 / 255)
        }
    }

    onIllustrationChanged: {
        if (illustration) {
            illustration.parent = illustrationHolder
            illustration.anchors.fill = illustrationHolder
        }
    }
}

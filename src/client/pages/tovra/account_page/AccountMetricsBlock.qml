import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.AccountPage

// Metrics ({label, value}) as a grid: four to a line from 520 wide, else
// two; the cells of a line share its width. Each cell is an inset box of the
// shell's theme.
Item {
    id: block

    property var metrics: []
    readonly property int columns: width >= 520 ? 4 : 2
    readonly property real gap: 10
    // Read again whenever the theme changes (its every value notifies
    // through the one signal `dark` does).
    readonly property var inset: {
        ShellTheme.dark;
        return ShellTheme.accountInsetDecoration(16);
    }

    width: parent ? parent.width : implicitWidth
    implicitHeight: grid.implicitHeight + 32

    Grid {
        id: grid
        x: 16
        y: 16
        width: block.width - 32
        columns: block.columns
        columnSpacing: block.gap
        rowSpacing: block.gap
        Repeater {
            model: block.metrics
            Item {
                required property var modelData
                objectName: "metricCell"
                width: (grid.width - (block.columns - 1) * block.gap) / block.columns
                height: 64
                ShellBox {
                    objectName: "metricCellBox"
                    anchors.fill: parent
                    anchors.margins: -margin
                    radius: block.inset.radius
                    stops: block.inset.stops
                    borderColor: block.inset.borderColor
                    borderWidth: block.inset.borderWidth
                }
                Column {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24
                    spacing: 4
                    Label {
                        width: parent.width
                        text: modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: ShellTexts.px(12)
                        color: ShellTheme.atOpacity(ShellTheme.onSurfaceVariant, 0.9)
                    }
                    Label {
                        objectName: "metricValue"
                        width: parent.width
                        text: modelData.value
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: ShellTexts.px(17)
                        font.weight: 800
                        color: ShellTheme.accountValueColor
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand

// One of the wallet's two metrics: a small muted label over a large value,
// each on one line, cut with an ellipsis.
Column {
    id: metric

    property string label
    property string value

    spacing: 3

    Label {
        objectName: "metricLabel"
        width: parent.width
        text: metric.label
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: ShellTexts.px(13)
        font.weight: 500
        color: ShellTheme.onSurfaceVariant
    }
    Label {
        objectName: "metricValue"
        width: parent.width
        text: metric.value
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        font.pixelSize: ShellTexts.px(22)
        font.weight: 800
        color: ShellTheme.accountValueColor
    }
}

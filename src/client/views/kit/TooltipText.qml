import QtQuick
import QtQuick.Controls

// A text that offers its whole content as a tooltip, opened by a long press
// and shown above it, when it does not fit its lines (one by default).
Label {
    id: label

    maximumLineCount: 1
    elide: Text.ElideRight
    wrapMode: Text.NoWrap

    TapHandler {
        enabled: label.truncated
        onLongPressed: tip.open()
    }

    ToolTip {
        id: tip
        objectName: "tooltipTextTip"
        text: label.text
        y: -implicitHeight - 4
    }
}

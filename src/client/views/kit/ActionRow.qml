import QtQuick

// A title bar's actions in order, 4 apart, with 8 after the last (an 8-wide
// gap alone when there are none).
Row {
    spacing: 4
    rightPadding: 8
}

import QtQuick
import QtQuick.Controls

// The title line of a placeholder page.
Label {
    font.pixelSize: 24
    font.bold: true
}

import QtQuick

// The colour roles the kit's controls draw with, derived from the theme in
// force: its primary colour, its surface and whether it is dark. Containers
// are the surface tinted toward the primary colour, from "low" to "highest".
QtObject {
    property color primary: "#52648A"
    property color surface: "#FFFFFF"
    property bool dark: false

    readonly property color onSurface: dark ? "#E3E2E6" : "#1B1B1F"
    readonly property color onSurfaceVariant: dark ? "#C5C6D0" : "#45464F"
    readonly property color outlineVariant: dark ? "#45464F" : "#C5C6D0"
    readonly property color secondaryContainer: Qt.tint(surface, Qt.rgba(primary.r, primary.g, primary.b, dark ? 0.30 : 0.20))
    readonly property color onSecondaryContainer: dark ? Qt.lighter(primary, 1.7) : Qt.darker(primary, 2.2)
    readonly property color surfaceContainerLow: Qt.tint(surface, Qt.rgba(primary.r, primary.g, primary.b, 0.04))
    readonly property color surfaceContainer: Qt.tint(surface, Qt.rgba(primary.r, primary.g, primary.b, 0.07))
    readonly property color surfaceContainerHigh: Qt.tint(surface, Qt.rgba(primary.r, primary.g, primary.b, 0.10))
    readonly property color surfaceContainerHighest: Qt.tint(surface, Qt.rgba(primary.r, primary.g, primary.b, 0.14))

    // The colour with alpha 204 or 153 of 255, as the client's variants are.
    function opacity80(c) { return Qt.rgba(c.r, c.g, c.b, 204 / 255) }
    function opacity60(c) { return Qt.rgba(c.r, c.g, c.b, 153 / 255) }
}

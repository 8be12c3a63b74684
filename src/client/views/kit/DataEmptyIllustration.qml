import QtQuick
import QtQuick.Controls.Material
import Tovra.Views

// The empty-data picture: the application's illustration in the theme's
// colours over a soft three-pointed star in the secondary container colour;
// the error icon when the picture cannot be shown.
Item {
    id: illustration

    property string source: ":/assets/images/empty/data.svg"
    readonly property alias status: svg.status

    readonly property KitPalette colors: KitPalette {
        primary: illustration.Material.accent
        surface: illustration.Material.background
        dark: illustration.Material.theme === Material.Dark
    }

    implicitWidth: svg.status === ThemeAwareSvg.Status.error ? errorIcon.implicitWidth : svg.implicitWidth
    implicitHeight: svg.status === ThemeAwareSvg.Status.error ? errorIcon.implicitHeight : svg.implicitHeight

    StarShape {
        objectName: "illustrationBackdrop"
        anchors.fill: parent
        color: illustration.colors.secondaryContainer
        points: 3
        innerRadiusRatio: 1.0
        pointRounding: 0.3
        valleyRounding: 0.5
        starRotation: 0
        squash: 0.2
    }

    ThemeAwareSvg {
        id: svg
        objectName: "illustrationPicture"
        anchors.fill: parent
        source: illustration.source
        secondaryContainer: illustration.colors.secondaryContainer
        primary: illustration.Material.accent
        surface: illustration.Material.background
        outlineVariant: illustration.colors.outlineVariant
    }

    KitIcon {
        id: errorIcon
        objectName: "illustrationError"
        anchors.centerIn: parent
        visible: svg.status === ThemeAwareSvg.Status.error
        name: "error"
        color: illustration.colors.onSurfaceVariant
    }
}

import QtQuick
import Tovra.Pages.Brand

// The frosted card, from the back: the glass shadows and a hairline border,
// what lies behind (`backdrop`) blurred, a translucent diagonal fill, a
// faint sheen with a touch of brand green, then the content inside the
// padding.
Item {
    id: surface

    property real radius: 26
    property real padding: 0
    property real leftPadding: padding
    property real topPadding: padding
    property real rightPadding: padding
    property real bottomPadding: padding
    // The item behind the card, for the blur; none draws no blur.
    property Item backdrop: null
    default property alias content: holder.data
    readonly property alias contentItem: holder

    implicitWidth: holder.implicitWidth + leftPadding + rightPadding
    implicitHeight: holder.implicitHeight + topPadding + bottomPadding

    ShellBox {
        objectName: "glassBorder"
        anchors.fill: parent
        anchors.margins: -margin
        radius: surface.radius
        shadows: ShellTheme.glassShadow
        borderWidth: 1
        borderColor: ShellTheme.dark ? ShellTheme.atOpacity("white", 0.045)
                                     : ShellTheme.atOpacity(ShellTheme.outlineVariant, 0.3)
    }

    ShellBackdropBlur {
        anchors.fill: parent
        source: surface.backdrop
        sigma: 12
        radius: surface.radius
    }

    ShellBox {
        objectName: "glassFill"
        anchors.fill: parent
        radius: surface.radius
        stops: ShellTheme.dark
               ? [{ position: 0, color: ShellTheme.atOpacity("#263140", 0.7) },
                  { position: 1, color: ShellTheme.atOpacity("#1B2430", 0.62) }]
               : [{ position: 0, color: ShellTheme.atOpacity(ShellTheme.surfaceContainerLowest, 0.74) },
                  { position: 1, color: ShellTheme.atOpacity(ShellTheme.surfaceContainerLow, 0.58) }]
        sheenStops: [
            { position: 0, color: ShellTheme.atOpacity("white", ShellTheme.dark ? 0.05 : 0.4) },
            { position: 0.42, color: ShellTheme.atOpacity("white", 0) },
            { position: 1, color: ShellTheme.atOpacity(ShellTheme.brandGreen, ShellTheme.dark ? 0.02 : 0.026) }
        ]
    }

    Item {
        id: holder

        objectName: "glassContent"
        x: surface.leftPadding
        y: surface.topPadding
        width: Math.max(0, surface.width - surface.leftPadding - surface.rightPadding)
        height: Math.max(0, surface.height - surface.topPadding - surface.bottomPadding)
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}

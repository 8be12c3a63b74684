import QtQuick
import Qt5Compat.GraphicalEffects

// The drawing of ShellBackdropBlur: the part of `target.source` under the
// target, blurred with a Gaussian of `target.sigma`, masked to the target's
// rounded rectangle.
Item {
    id: effect

    property Item target: null

    ShaderEffectSource {
        id: grab

        anchors.fill: parent
        visible: false
        live: true
        sourceItem: effect.target ? effect.target.source : null
        sourceRect: effect.target && effect.target.source
                    ? effect.target.mapToItem(effect.target.source, 0, 0, effect.target.width, effect.target.height)
                    : Qt.rect(0, 0, 0, 0)
    }

    GaussianBlur {
        id: blurred

        anchors.fill: parent
        visible: false
        source: grab
        deviation: effect.target ? effect.target.sigma : 0
        radius: Math.min(48, Math.ceil(deviation * 2))
        samples: 2 * radius + 1
    }

    Rectangle {
        id: mask

        anchors.fill: parent
        visible: false
        radius: effect.target ? effect.target.radius : 0
    }

    OpacityMask {
        anchors.fill: parent
        source: blurred
        maskSource: mask
    }
}

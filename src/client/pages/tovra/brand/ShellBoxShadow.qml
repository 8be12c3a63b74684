import QtQuick
import Qt5Compat.GraphicalEffects
import Tovra.Views

// The shadows of a rounded box the size of this item, from a shadow recipe
// of the shell theme (a list of {color, x, y, blur, spread}). Soft edges need
// shader effects: with Kit.blurEnabled off nothing is drawn, and the box
// reads as well without its faint shadow.
Item {
    id: shadows

    property var recipe: []
    property real radius: 0

    Repeater {
        model: Kit.blurEnabled ? shadows.recipe : []
        delegate: RectangularGlow {
            required property var modelData

            x: modelData.x - modelData.spread
            y: modelData.y - modelData.spread
            width: Math.max(0, shadows.width + 2 * modelData.spread)
            height: Math.max(0, shadows.height + 2 * modelData.spread)
            glowRadius: modelData.blur / 2
            spread: 0
            color: modelData.color
            cornerRadius: Math.max(0, shadows.radius + modelData.spread) + glowRadius
            // Drawn once into a picture of its own: otherwise its shader runs
            // again for every frame anything in the window draws.
            cached: true
        }
    }
}

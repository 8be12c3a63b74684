import QtQuick
import Tovra.Pages.Brand
import Tovra.Views

// The shadows of a rounded box the size of this item, from a shadow recipe
// of the shell theme (a list of {color, x, y, blur, spread}). They are a
// ShellBox's painted shadows, blurred once per look (any size repeats its
// flat sides) and shared:
// a shader effect for each would load the effects module, and compile its
// drawing, before the sign-in view's first frame. With Kit.blurEnabled off
// nothing is drawn, and the box reads as well without its faint shadow.
Item {
    id: shadows

    property var recipe: []
    property real radius: 0

    ShellBox {
        anchors.fill: parent
        anchors.margins: -margin
        radius: shadows.radius
        color: "transparent"
        shadows: Kit.blurEnabled ? shadows.recipe : []
    }
}

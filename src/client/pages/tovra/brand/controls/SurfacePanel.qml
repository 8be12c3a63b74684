import QtQuick
import Tovra.Pages.Brand

// A glass card with the panels' fixed corner radius of 24.
TovraGlassSurface {
    radius: 24
}

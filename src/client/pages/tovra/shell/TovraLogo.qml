import QtQuick
import Tovra.Pages

// The brand logo: the application's icon image in a square of `size`,
// inset by `padding`. Without an image (the client bundles no icon yet) a
// brand-green tile stands in its place.
Item {
    id: logo

    property real size: 46
    property real padding: 0
    property url source

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Image {
        id: image

        anchors.fill: parent
        anchors.margins: logo.padding
        visible: logo.source.toString() !== ""
        source: logo.source
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }

    Rectangle {
        anchors.fill: image
        visible: !image.visible || image.status !== Image.Ready
        radius: width * 0.28
        color: ShellTheme.brandGreen
    }
}

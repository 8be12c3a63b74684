import QtQuick

// The product's logo: the application icon in a square of side `size`, kept
// `padding` clear of every edge.
Item {
    id: logo

    property real size: 46
    property real padding: 0

    implicitWidth: size
    implicitHeight: size

    Image {
        objectName: "logoImage"
        x: logo.padding
        y: logo.padding
        width: Math.max(0, logo.width - 2 * logo.padding)
        height: Math.max(0, logo.height - 2 * logo.padding)
        source: "qrc:/assets/images/icon.png"
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}

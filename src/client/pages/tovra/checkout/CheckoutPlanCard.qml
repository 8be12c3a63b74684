import QtQuick
import QtQuick.Controls
import Tovra.Pages.Brand
import Tovra.Pages.Account
import Tovra.Pages.Store
import Tovra.Pages.Support
import Tovra.Pages.Checkout

// The plan being bought: its name, the chosen period with the traffic, what
// is to pay and the discount, and the first benefits.
SurfacePanel {
    id: card

    property string name
    // The period's label, " · " and the traffic.
    property string summary
    property string payableText
    property string discountText
    property bool hasDiscount: false
    property var features: []

    leftPadding: 20
    topPadding: 20
    rightPadding: 20
    bottomPadding: 18

    Column {
        width: parent.width
        spacing: 16

        Item {
            width: parent.width
            height: Math.max(icon.height, texts.implicitHeight, amounts.implicitHeight)

            SubtleIconBox {
                id: icon

                anchors.verticalCenter: parent.verticalCenter
                iconName: "workspace_premium"
                accentColor: ShellTheme.violetTextColor
            }

            Column {
                id: texts

                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: amounts.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Label {
                    objectName: "planName"
                    width: parent.width
                    text: card.name
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: ShellTexts.px(22)
                    font.weight: 800
                    lineHeight: 1.08
                    color: ShellTheme.onSurface
                }

                Label {
                    objectName: "planSummary"
                    width: parent.width
                    text: card.summary
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.pixelSize: ShellTexts.px(13)
                    font.weight: 700
                    color: ShellTheme.onSurfaceVariant
                }
            }

            Column {
                id: amounts

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Label {
                    objectName: "cardPayable"
                    anchors.right: parent.right
                    text: card.payableText
                    textFormat: Text.PlainText
                    font.pixelSize: ShellTexts.px(24)
                    font.weight: 900
                    color: ShellTheme.onSurface
                }

                Label {
                    objectName: "cardDiscount"
                    anchors.right: parent.right
                    visible: card.hasDiscount
                    text: "已优惠 " + card.discountText
                    textFormat: Text.PlainText
                    font.pixelSize: ShellTexts.px(12)
                    font.weight: 700
                    color: ShellTheme.brandTextColor
                }
            }
        }

        Item {
            objectName: "cardFeatures"
            visible: card.features.length > 0
            width: parent.width
            height: featureLines.implicitHeight + 28

            ShellBox {
                anchors.fill: parent
                radius: 18
                color: ShellTheme.accountSubtleFill
                borderWidth: 1
                borderColor: ShellTheme.atOpacity(ShellTheme.lineColor, 0.46)
            }

            Column {
                id: featureLines

                x: 14
                y: 14
                width: parent.width - 28
                spacing: 8

                Repeater {
                    model: card.features

                    CheckoutFeatureLine {
                        required property string modelData

                        text: modelData
                    }
                }
            }
        }
    }
}

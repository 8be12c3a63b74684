#include <QApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <gtest/gtest.h>

// Tests that load QML need a QGuiApplication; it is a QApplication because
// the client links the widgets (the tray menu), and then Qt's test helpers
// take the application object for one. They draw with the software
// renderer, so the same pictures come out offscreen and under a display
// server without a GPU, in the client's Material style.
int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

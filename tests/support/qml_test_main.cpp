#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <gtest/gtest.h>

// Tests that load QML need a QGuiApplication. They draw with the software
// renderer, so the same pictures come out offscreen and under a display
// server without a GPU, in the client's Material style.
int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

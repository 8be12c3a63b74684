#include <QApplication>
#include <gtest/gtest.h>

// Tests of widgets (the tray icon and its menu) need a QApplication.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

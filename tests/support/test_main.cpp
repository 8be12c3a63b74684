#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of timers, coroutines and background workers need an event loop on the
// main thread; the application object gives them one.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Test programs of layers that paint nothing run with a plain Qt core application object, so that
// event loops, timers and futures work without any GUI module.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

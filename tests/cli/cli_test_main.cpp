#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// The report draws its chart: one graphics application for the whole run, off screen.
int main(int argc, char** argv) {
    setenv("LC_ALL", "C", 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

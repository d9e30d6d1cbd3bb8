#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // GUI tests run without a display unless the caller chose a platform; the
    // offscreen one on the tests' desktop, whose screen has room for every
    // window (its own is smaller than the main window).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", TARVIK_TEST_PLATFORM);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

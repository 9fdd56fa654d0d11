#include <QApplication>
#include <gtest/gtest.h>

// Every test program has a QApplication: offscreen, as CTest sets it, unless
// QUORVANE_TEST_QPA names another platform (scripts/run-desktop-tests: xcb).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const QByteArray platform = qgetenv("QUORVANE_TEST_QPA"); !platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    // As in the studio: the design engine library may start QtWebEngine later.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

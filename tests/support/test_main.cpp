#include <QApplication>
#include <gtest/gtest.h>

// Every test program has a QApplication (offscreen platform, set by CTest).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // As in the studio: the design engine library may start QtWebEngine later.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

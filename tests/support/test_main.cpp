#include <QApplication>
#include <gtest/gtest.h>

#include "platform/prompts.h"
#include "ui/qt_prompts.h"

// The programs that test windows have a QApplication (offscreen platform, set
// by CTest) and the real dialogs unless a test records them.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // As in the studio: the design engine library may start QtWebEngine later.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Prompts::setStandard(&qtPrompts());
    return RUN_ALL_TESTS();
}

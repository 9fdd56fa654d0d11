#include <QCoreApplication>
#include <gtest/gtest.h>

// The programs that test the layers below the windows: a core application
// only, so nothing in them can reach for a widget.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

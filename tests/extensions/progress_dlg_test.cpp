/*
 * Tests ProgressDlg's countdown, its link to a cancel flag and its step counting. The fixture sets
 * the tick interval, which is set on the class rather than on a dialog, to 5 so that countdowns
 * end quickly. It restores 1000 afterwards so later tests see the usual interval.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "dialogs/progress_dlg.h"

namespace {

class ProgressWindow : public ::testing::Test {
protected:
    void SetUp() override { ProgressDlg::setTickInterval(5); }
    void TearDown() override { ProgressDlg::setTickInterval(1000); }
};

TEST_F(ProgressWindow, CountdownShowsSecondsLeftAndClosesAsConfirmed) {
    ProgressDlg dlg;
    dlg.SetCountdown(10, QStringLiteral("Next attempt in"));
    dlg.show();
    while (dlg.position() < 1) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(dlg.upper(), 10);
    EXPECT_EQ(dlg.statusText(), "Next attempt in 9 seconds...");
    while (dlg.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.position(), 10);
    EXPECT_EQ(dlg.statusText(), "Next attempt in 0 seconds...");
}

TEST_F(ProgressWindow, CancelSignalsTheEventAndClosesAsCancelled) {
    // A long tick keeps the countdown from closing the dialog before the queued reject runs.
    ProgressDlg::setTickInterval(1000);
    ProgressDlg dlg;
    std::atomic<bool> cancelled = false;
    EXPECT_FALSE(dlg.cancelShown());
    dlg.AttachEvent(&cancelled);
    EXPECT_TRUE(dlg.cancelShown());
    dlg.SetCountdown(10, QStringLiteral("Wait"));
    // A zero-delay single shot runs reject inside exec's event loop, and the reject sets the
    // attached flag.
    QTimer::singleShot(0, &dlg, &ProgressDlg::reject);
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(cancelled);

    dlg.AttachEvent(nullptr);
    EXPECT_FALSE(dlg.cancelShown());
}

TEST_F(ProgressWindow, StepsAdvanceTheBar) {
    ProgressDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Kestrova");
    EXPECT_EQ(dlg.statusText(), "Please wait, while extension installs");
    dlg.SetRange(100);
    dlg.SetStep(10);
    // StepIt with an argument steps by that amount and keeps it as the new step: 10 + 25 + 25 =
    // 60.
    dlg.StepIt();
    dlg.StepIt(25);
    dlg.StepIt();
    EXPECT_EQ(dlg.position(), 60);
}

}  // namespace

/*
 * Carries publishing's requests for windows onto the studio's ProgressDlg and the wait cursor.
 * Countdown runs a modal dialog and reports whether it was accepted. OpenProgress returns a
 * progress window the caller owns and closes by destroying it. SetBusy sets or restores Qt's
 * override cursor, so its calls must come in pairs.
 */
#include "publishui/studio_publish_ui.h"

#include <QGuiApplication>

#include "dialogs/progress_dlg.h"

namespace {

class ProgressWindow : public SyncProgress {
public:
    ProgressWindow() {
        window_.setWindowTitle(QStringLiteral("Zondrivet Quorvane"));
        // The window is shown as soon as it is made, before the first status text or position
        // arrives.
        window_.showNow();
    }

    void SetText(const QString& text) override { window_.SetStatusText(text); }
    void SetRange(int upper) override { window_.SetRange(upper); }
    void SetStep(int step) override { window_.SetStep(step); }
    void StepIt() override { window_.StepIt(); }
    void SetPosition(int position) override { window_.SetPosition(position); }
    void AttachCancel(std::atomic<bool>* event) override { window_.AttachEvent(event); }

private:
    ProgressDlg window_;
};

}  // namespace

bool StudioPublishUi::Countdown(const QString& text, int seconds) {
    ProgressDlg window;
    window.SetCountdown(seconds, text);
    // Only an accepted dialog lets publishing go on; any other way of closing it counts as
    // cancelled.
    return window.exec() == QDialog::Accepted;
}

std::unique_ptr<SyncProgress> StudioPublishUi::OpenProgress() { return std::make_unique<ProgressWindow>(); }

void StudioPublishUi::SetBusy(bool busy) {
    // Qt stacks override cursors, so each SetBusy(true) needs exactly one SetBusy(false) to bring
    // the normal cursor back.
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

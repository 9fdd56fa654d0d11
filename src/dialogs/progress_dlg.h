#pragma once

#include <QBasicTimer>
#include <QDialog>
#include <atomic>

#include "extensions/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The small progress window: a status line, a bar and a Cancel button that is
// shown only while an event is attached. Work that owns it updates it directly;
// with a countdown set, the window counts down once a second when it opens and
// closes itself as confirmed when the time is up.
class ProgressDlg : public QDialog, public Progress {
    Q_OBJECT
public:
    explicit ProgressDlg(QWidget* parent = nullptr);

    void SetStatusText(const QString& text) override;
    QString statusText() const;
    void SetRange(int upper) override;  // 0..upper
    void SetStep(int step) override;
    // Sets the step to `n` when it is not 0, then advances by one step.
    void StepIt(int n = 0) override;
    void SetPosition(int position);
    int position() const;
    int upper() const;

    // Cancel sets `event` (when not null) and closes the window as cancelled; a
    // null event hides the Cancel button again.
    void AttachEvent(std::atomic<bool>* event);
    bool cancelShown() const;
    void SetCountdown(int seconds, const QString& text = {});

    // Countdown ticks are a second apart; tests make them shorter.
    static void setTickInterval(int milliseconds);

    // Shows the window modelessly and lets it paint before the work goes on.
    void showNow();
    // Progress windows for the extension work: shown at once, closed when dropped.
    static ProgressWindows Windows();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

public slots:
    void reject() override;

private:
    void refresh();

    QLabel* status_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    int step_ = 1;
    std::atomic<bool>* event_ = nullptr;
    int countdownSeconds_ = 0;
    bool countdownSet_ = false;
    QString countdownText_;
    QBasicTimer timer_;
};

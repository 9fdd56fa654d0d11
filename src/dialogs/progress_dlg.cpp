/*
 * Backs the Progress interface with a small window: a wrapped status label, a bar that starts at
 * 0..100 and a Cancel button that stays hidden until AttachEvent gets a non-null flag. The work
 * calls SetStatusText, SetRange and StepIt directly, and each call repaints at once when the
 * window is visible. Cancel runs reject, which sets the attached flag. With SetCountdown called
 * before showing, showEvent turns the bar into a seconds counter and starts a timer. Each tick
 * advances it one step and accepts the dialog when it reaches the end; hideEvent stops the timer.
 */
#include "dialogs/progress_dlg.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {
// One interval shared by every progress window; it is read only when a countdown starts in
// showEvent, so a change affects windows shown after it.
int& tickInterval() {
    static int interval = 1000;
    return interval;
}
}  // namespace

void ProgressDlg::setTickInterval(int milliseconds) { tickInterval() = milliseconds; }

ProgressDlg::ProgressDlg(QWidget* parent)
    : QDialog(parent),
      status_(new QLabel(QStringLiteral("Please wait, while extension installs"), this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Kestrova"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    status_->setAccessibleDescription(QStringLiteral("Status"));
    // The label's accessible name carries the status, so assistive technology reads the text
    // itself.
    status_->setAccessibleName(status_->text());
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(QStringLiteral("Progress"));
    // Hidden until AttachEvent gets a non-null flag.
    cancel_->setVisible(false);
    // Cancel goes through reject, so the attached flag is set before the dialog closes.
    connect(cancel_, &QPushButton::clicked, this, &ProgressDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setMinimumWidth(300);
}

void ProgressDlg::SetStatusText(const QString& text) {
    status_->setText(text);
    // Assistive technology reads the status as the label's name, and hears when it changes.
    status_->setAccessibleName(text);
    QAccessibleEvent changed(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    refresh();
}

QString ProgressDlg::statusText() const { return status_->text(); }

void ProgressDlg::SetRange(int upper) {
    bar_->setRange(0, upper);
    bar_->setValue(0);
    refresh();
}

void ProgressDlg::SetStep(int step) { step_ = step; }

void ProgressDlg::StepIt(int n) {
    if (n != 0) step_ = n;
    // Clamped at the maximum: with range 0..10, value 9 and step 3 the bar shows 10.
    bar_->setValue(qMin(bar_->value() + step_, bar_->maximum()));
    refresh();
}

void ProgressDlg::SetPosition(int position) {
    // qBound keeps the bar in range: with upper 100, -5 shows 0 and 150 shows 100.
    bar_->setValue(qBound(0, position, bar_->maximum()));
    refresh();
}

int ProgressDlg::position() const { return bar_->value(); }

int ProgressDlg::upper() const { return bar_->maximum(); }

void ProgressDlg::AttachEvent(std::atomic<bool>* event) {
    event_ = event;
    cancel_->setVisible(event != nullptr);
}

bool ProgressDlg::cancelShown() const { return !cancel_->isHidden(); }

void ProgressDlg::SetCountdown(int seconds, const QString& text) {
    countdownSeconds_ = seconds;
    countdownText_ = text;
    countdownSet_ = true;
}

void ProgressDlg::showNow() {
    show();
    // Excluding user input lets show and paint events run without handling clicks or keys in the
    // middle of the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Work that owns the window does not return to the event loop while it runs,
// so each change is painted at once.
void ProgressDlg::refresh() {
    if (isVisible()) repaint();
}

void ProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Without SetCountdown the window is an ordinary progress window.
    if (!countdownSet_) return;
    // Overrides any earlier SetRange: 5 seconds gives a 0..5 bar that advances one per tick.
    bar_->setRange(0, countdownSeconds_);
    bar_->setValue(0);
    step_ = 1;
    timer_.start(tickInterval(), this);
}

void ProgressDlg::hideEvent(QHideEvent* event) {
    // A hidden window stops counting; showing it again restarts from 0 in showEvent.
    timer_.stop();
    QDialog::hideEvent(event);
}

void ProgressDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    StepIt();
    // The remaining time is seconds minus position: after the first of 5 ticks the text ends " 4
    // seconds...".
    SetStatusText(countdownText_ + QStringLiteral(" %1 seconds...").arg(countdownSeconds_ - position()));
    // After the last tick the position equals the seconds, and the window closes as accepted.
    if (position() >= countdownSeconds_) {
        timer_.stop();
        accept();
    }
}

void ProgressDlg::reject() {
    if (event_) {
        event_->store(true);
        // Dropped after one use, so a later reject does not touch the flag again.
        event_ = nullptr;
    }
    QDialog::reject();
}

ProgressWindows ProgressDlg::Windows() {
    return [](const QString& title, const QString& status) -> std::unique_ptr<Progress> {
        auto window = std::make_unique<ProgressDlg>();
        // An empty title keeps the default window title.
        if (!title.isEmpty()) window->setWindowTitle(title);
        window->SetStatusText(status);
        window->showNow();
        return window;
    };
}

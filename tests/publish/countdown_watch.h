#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "dialogs/progress_dlg.h"

// Watches for publishing's windows while the code under test runs its own
// event loops: counts the modal countdowns, and can cancel the first one or
// press Cancel on the first progress window that offers it.
class WindowWatch : public QObject {
public:
    enum class Act { Nothing, CancelFirstCountdown, CancelProgress };

    explicit WindowWatch(Act act = Act::Nothing) : act_(act) {
        qApp->installEventFilter(this);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(1);
    }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    int countdowns() const { return countdowns_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* window = qobject_cast<ProgressDlg*>(object);
        if (window && event->type() == QEvent::Show && window->isModal()) {
            ++countdowns_;
            if (act_ == Act::CancelFirstCountdown && countdowns_ == 1)
                QTimer::singleShot(0, window, &ProgressDlg::reject);
        }
        return false;
    }

private:
    void look() {
        if (act_ != Act::CancelProgress || cancelled_) return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<ProgressDlg*>(widget);
            if (!window || !window->isVisible() || !window->cancelShown()) continue;
            for (QPushButton* button : window->findChildren<QPushButton*>()) {
                if (button->text().contains(QLatin1String("Cancel"))) {
                    button->click();
                    cancelled_ = true;
                    return;
                }
            }
        }
    }

    Act act_;
    bool cancelled_ = false;
    int countdowns_ = 0;
    QTimer timer_;
};

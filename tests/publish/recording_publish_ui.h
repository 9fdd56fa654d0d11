#pragma once

#include <QStringList>

#include "publish/publish_ui.h"

// Publishing's windows played from a script: countdowns are counted and answer
// at once, and the user can be made to cancel the first countdown or a
// synchronisation after its first finished file.
class RecordingPublishUi : public PublishUi {
public:
    enum class Act { Nothing, CancelFirstCountdown, CancelAfterFirstStep };

    explicit RecordingPublishUi(Act act = Act::Nothing) : act(act) {}

    bool Countdown(const QString&, int) override {
        ++countdowns;
        return !(act == Act::CancelFirstCountdown && countdowns == 1);
    }
    std::unique_ptr<SyncProgress> OpenProgress() override { return std::make_unique<Progress>(*this); }
    void SetBusy(bool busy) override { busyDepth += busy ? 1 : -1; }

    Act act;
    int countdowns = 0;
    QStringList texts;  // what the progress windows said, in order
    int busyDepth = 0;

private:
    class Progress : public SyncProgress {
    public:
        explicit Progress(RecordingPublishUi& ui) : ui_(ui) {}
        void SetText(const QString& text) override { ui_.texts << text; }
        void SetPosition(int) override {}
        void SetRange(int) override {}
        void SetStep(int) override {}
        void StepIt() override {
            if (ui_.act == Act::CancelAfterFirstStep && cancel_) *cancel_ = true;
        }
        void AttachCancel(std::atomic<bool>* event) override { cancel_ = event; }

    private:
        RecordingPublishUi& ui_;
        std::atomic<bool>* cancel_ = nullptr;
    };
};

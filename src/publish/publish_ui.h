#pragma once

#include <QString>
#include <atomic>
#include <memory>

// A modeless progress window of a synchronisation.
class SyncProgress {
public:
    virtual ~SyncProgress() = default;
    virtual void SetText(const QString& text) = 0;
    virtual void SetRange(int upper) = 0;  // 0..upper
    virtual void SetStep(int step) = 0;
    virtual void StepIt() = 0;
    virtual void SetPosition(int position) = 0;
    // Shows a Cancel button that sets `event`.
    virtual void AttachCancel(std::atomic<bool>* event) = 0;
};

// What publishing shows besides message boxes (which go through Prompts). The
// studio implements it with its windows, so the publishing logic needs none.
class PublishUi {
public:
    virtual ~PublishUi() = default;
    // The modal countdown before the next connection attempt: true when it ran
    // out, false when the user closed or cancelled it.
    virtual bool Countdown(const QString& text, int seconds) = 0;
    // A progress window, shown; null when none could be made.
    virtual std::unique_ptr<SyncProgress> OpenProgress() = 0;
    // The wait cursor.
    virtual void SetBusy(bool busy) = 0;
};

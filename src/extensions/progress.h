#pragma once

#include <QString>
#include <functional>
#include <memory>

// A progress window as the extension work sees it: a status line and a bar.
// The window goes when the object does.
class Progress {
public:
    virtual ~Progress() = default;

    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetRange(int upper) = 0;  // 0..upper
    virtual void SetStep(int step) = 0;
    // Sets the step to `n` when it is not 0, then advances by one step.
    virtual void StepIt(int n = 0) = 0;
};

// Opens a progress window with a title (empty: the default one) and a first
// status line, shown before the work goes on.
using ProgressWindows =
    std::function<std::unique_ptr<Progress>(const QString& title, const QString& status)>;

#pragma once

#include "publish/publish_ui.h"

// Publishing's windows in the studio: the countdown and progress windows are
// ProgressDlg, the busy state is the wait cursor.
class StudioPublishUi : public PublishUi {
public:
    bool Countdown(const QString& text, int seconds) override;
    std::unique_ptr<SyncProgress> OpenProgress() override;
    void SetBusy(bool busy) override;
};

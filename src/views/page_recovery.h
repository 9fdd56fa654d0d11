#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "core/recovery_store.h"

class CKestrovaDoc;
class CZDKMultiDocTemplate;

// Keeps the unsaved text of the open pages where a crash cannot take it: on a
// timer, and at once before risky work (a plug-in runs in the studio's
// process). At start it offers the pages of studios that ended abnormally.
// Destroying it is the clean end: the records go.
class PageRecovery : public QObject {
    Q_OBJECT
  public:
    PageRecovery(CZDKMultiDocTemplate& pages, const QString& folder);
    ~PageRecovery() override;

    // Opens this studio's recovery folder. A folder that cannot be set up is
    // reported; the studio runs on without recovery.
    void Start();
    // Brings the record of every page changed since its last record up to
    // date: written for a modified page, removed for one that is not.
    void SaveNow();
    // Whether a change waits for the timer. Nothing runs while no page has
    // changed since its last record, so an idle studio stays asleep.
    bool IsSavePending() const { return timer_.isActive(); }
    // Offers the pages that studios no longer running left behind; the records
    // are removed whatever the answer. `explainEnd` first hears the folders of
    // those studios' sessions, which may tell what ended them.
    void OfferAbandonedPages(const std::function<void(const QStringList&)>& explainEnd = {});
    // This studio's recovery folder; empty when there is none.
    QString folder() const { return store_.isOpen() ? store_.folder() : QString(); }

    // The timer's interval; tests shorten it (0 or less restores the default).
    static int SaveInterval();
    static void SetSaveInterval(int milliseconds);

  private:
    struct Kept {
        int key = 0;
        bool written = false;  // a record of the page is on disk
        bool changed = false;  // the text changed since that record
    };

    Kept& Track(CKestrovaDoc* page);
    void NoteTextChange(CKestrovaDoc* page);
    void Update(CKestrovaDoc* page);
    void Forget(const CKestrovaDoc* page);
    bool Restore(const RecoveryRecord& record);
    void ReportWriteFailure(const QString& error);

    CZDKMultiDocTemplate& pages_;
    RecoveryStore store_;
    QTimer timer_;
    QHash<const CKestrovaDoc*, Kept> kept_;
    int nextKey_ = 1;
    bool writeFailureReported_ = false;
};

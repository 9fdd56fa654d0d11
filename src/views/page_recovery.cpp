#include "views/page_recovery.h"

#include <QFileInfo>

#include "document/kestrova_doc.h"
#include "document/page_events.h"
#include "platform/prompts.h"
#include "ui/main_frame.h"
#include "views/child_frame.h"
#include "views/doc_template.h"

namespace {

constexpr int kDefaultSaveInterval = 5000;
int saveInterval = kDefaultSaveInterval;

QString displayName(const RecoveryRecord& record) {
    return record.path.isEmpty() ? record.title : record.path;
}

RecoveryRecord recordOf(CKestrovaDoc& page) {
    RecoveryRecord record;
    record.path = page.GetPathName();
    record.title = page.GetTitle();
    if (record.title.endsWith(CKestrovaDoc::ModifiedMarker))
        record.title.chop(CKestrovaDoc::ModifiedMarker.size());
    record.codePage = page.CodePage;
    record.byteOrderMark = int(page.GetByteOrderMark());
    record.text = page.GetEditorText();
    return record;
}

ByteOrderMark markOf(const RecoveryRecord& record) {
    const int mark = record.byteOrderMark;
    return mark >= int(ByteOrderMark::None) && mark <= int(ByteOrderMark::Utf16BE)
               ? ByteOrderMark(mark)
               : ByteOrderMark::None;
}

QString restoreQuestion(const QList<RecoveryRecord>& records) {
    QStringList names;
    for (const RecoveryRecord& record : records) names << displayName(record);
    return QStringLiteral(
               "Zondrivet Quorvane did not end normally. Unsaved changes to these pages were "
               "kept:\n\n%1\n\nDo you want to restore them? The files on disk stay as they are "
               "until you save the pages.")
        .arg(names.join(QLatin1Char('\n')));
}

}  // namespace

PageRecovery::PageRecovery(CZDKMultiDocTemplate& pages, const QString& folder)
    : pages_(pages), store_(folder) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PageRecovery::SaveNow);
    connect(&pages_.pageEvents(), &PageEvents::pageTextChanged, this,
            &PageRecovery::NoteTextChange);
}

PageRecovery::~PageRecovery() {
    store_.remove();
}

int PageRecovery::SaveInterval() {
    return saveInterval;
}

void PageRecovery::SetSaveInterval(int milliseconds) {
    saveInterval = milliseconds > 0 ? milliseconds : kDefaultSaveInterval;
}

void PageRecovery::Start() {
    QString error;
    if (!store_.open(error)) {
        showMessage(QStringLiteral("Unsaved pages cannot be kept for recovery after a crash.\n%1")
                        .arg(error),
                    {}, Prompts::Icon::Warning);
        return;
    }
    // Pages changed before the folder was there are kept at once.
    SaveNow();
}

void PageRecovery::SaveNow() {
    timer_.stop();
    if (!store_.isOpen()) return;
    for (CChildFrame* window : pages_.PageWindows()) {
        CKestrovaDoc* page = window->document();
        const auto found = kept_.constFind(page);
        if (found == kept_.constEnd() || found->changed) Update(page);
    }
}

PageRecovery::Kept& PageRecovery::Track(CKestrovaDoc* page) {
    auto found = kept_.find(page);
    if (found != kept_.end()) return *found;
    connect(page, &QObject::destroyed, this, [this, page] { Forget(page); });
    // The modified marker comes and goes with the title: a saved page's record
    // goes at once rather than at the next tick.
    connect(page, &CKestrovaDoc::titleChanged, this, [this, page] {
        if (!page->IsModified()) Update(page);
    });
    return *kept_.insert(page, Kept{nextKey_++, false, true});
}

// Told as an edit begins, before the page knows whether it leaves it
// modified: the next tick writes the page's record, or removes it for a page
// that is not modified then.
void PageRecovery::NoteTextChange(CKestrovaDoc* page) {
    Track(page).changed = true;
    if (store_.isOpen() && !timer_.isActive()) timer_.start(saveInterval);
}

void PageRecovery::Update(CKestrovaDoc* page) {
    Kept& kept = Track(page);
    if (!store_.isOpen()) return;
    kept.changed = false;
    // A large page is kept by saving it: a copy after each burst of edits
    // would write the whole page again and again.
    if (!page->IsModified() || page->IsLargePage()) {
        if (kept.written) store_.forget(kept.key);
        kept.written = false;
        return;
    }
    QString error;
    if (store_.write(kept.key, recordOf(*page), error)) {
        kept.written = true;
        return;
    }
    ReportWriteFailure(error);
    // Tried again on the timer: the disk may have room by then.
    kept.changed = true;
    timer_.start(saveInterval);
}

void PageRecovery::Forget(const CKestrovaDoc* page) {
    const auto found = kept_.constFind(page);
    if (found == kept_.constEnd()) return;
    store_.forget(found->key);
    kept_.erase(found);
}

// Said once a run: the timer would repeat it every few seconds on a full disk.
void PageRecovery::ReportWriteFailure(const QString& error) {
    if (writeFailureReported_) return;
    writeFailureReported_ = true;
    showMessage(QStringLiteral("Unsaved changes could not be kept for recovery after a crash.\n%1")
                    .arg(error),
                {}, Prompts::Icon::Warning);
}

void PageRecovery::OfferAbandonedPages(const std::function<void(const QStringList&)>& explainEnd) {
    const auto sessions = store_.claimAbandoned();
    QList<RecoveryRecord> records;
    QStringList problems;
    QStringList folders;
    for (const auto& session : sessions) {
        records += session->records();
        problems += session->problems();
        folders << session->folder();
    }
    if (explainEnd && !folders.isEmpty()) explainEnd(folders);
    if (!problems.isEmpty())
        showMessage(
            QStringLiteral("These recovered pages could not be read and were skipped:\n\n%1")
                .arg(problems.join(QLatin1Char('\n'))),
            {}, Prompts::Icon::Warning);
    if (!records.isEmpty() && Prompts::current().message(pages_.frame(), restoreQuestion(records),
                                                         {}, Prompts::Icon::Question,
                                                         Prompts::Buttons::YesNo) == Prompts::Yes) {
        bool restored = true;
        for (const RecoveryRecord& record : records) restored &= Restore(record);
        // Kept in this studio's records before the old ones go.
        SaveNow();
        // A page that could not be put back is offered again at the next start.
        if (!restored) return;
    }
    for (const auto& session : sessions) session->discard();
}

// A page whose file is there opens from it (or is the open one) and takes the
// recovered text; one whose file has gone keeps its path for the next save.
bool PageRecovery::Restore(const RecoveryRecord& record) {
    const bool onDisk = !record.path.isEmpty() && QFileInfo::exists(record.path);
    CKestrovaDoc* page = onDisk ? pages_.OpenDocumentFile(record.path) : nullptr;
    if (!page) page = pages_.NewDocument();
    if (!page) return false;
    if (!record.path.isEmpty() && page->GetPathName() != record.path)
        page->SetPathName(record.path, false);
    page->RestoreUnsavedText(record.text, record.codePage, markOf(record));
    return true;
}

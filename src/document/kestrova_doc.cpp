/*
 * Holds the page behind an editor view: it creates, opens, saves and reloads it, keeps the preview
 * text, and watches the file on disk. Opening reads the whole file, or large files in pieces,
 * decodes it into view_, records the file's identity with SettleDiskFile and publishes preview
 * text. Saving may rewrite links when the page moves folder, writes through replaceFile and
 * changes the editor only after the write succeeds. CheckDiskFile compares the file now with the
 * settled identity, reports each new state once and can reload an unmodified page. The preview is
 * cached in FileText until OnTextModified marks it stale and restarts the host's refresh timer.
 */
#include "document/kestrova_doc.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "core/settings_store.h"
#include "document/line_breaks.h"
#include "document/link_rewriter.h"
#include "document/page_editor.h"
#include "document/page_events.h"
#include "document/page_host.h"
#include "document/page_skeleton.h"
#include "document/text_update.h"
#include "platform/file_replace.h"
#include "platform/large_buffer.h"
#include "platform/prompts.h"

namespace {

constexpr int kDefaultRefreshInterval = 2000;
// Shared by every document in the process.
int refreshInterval = kDefaultRefreshInterval;

// The whole file: a regular one is read into one buffer of its size.
QByteArray readWhole(QFile& file) {
    const qint64 size = file.size();
    // A size of 0 or less, as special files report, falls back to reading until the end.
    if (size <= 0) return file.readAll();
    QByteArray bytes = LargeBuffer(size);
    const qint64 got = file.read(bytes.data(), size);
    // A short read keeps only the bytes read; -1 leaves the buffer empty.
    bytes.truncate(std::max<qint64>(got, 0));
    // A full read goes on reading in case the file grew after its size was taken.
    if (got == size) bytes += file.readAll();  // it grew meanwhile
    return bytes;
}

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    // "/site/a/page.html" gives "/site/a"; a path with no slash gives an empty folder.
    return slash < 0 ? QString() : path.left(slash);
}

// A name beside `path` for another program's version of it: "page (changed on
// disk).html", then "page (changed on disk 2).html" and on.
QString otherVersionPath(const QString& path) {
    const QFileInfo file(path);
    // "page.html" gives stem ".../page" and suffix ".html"; "README" gives stem ".../README" and
    // no suffix.
    const QString suffix = file.suffix().isEmpty() ? QString() : '.' + file.suffix();
    const QString stem = file.absolutePath() + '/' + (suffix.isEmpty() ? file.fileName() : file.completeBaseName());
    QString candidate = stem + QStringLiteral(" (changed on disk)") + suffix;
    // Counts up from 2 until the name is free.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + QStringLiteral(" (changed on disk %1)").arg(n) + suffix;
    return candidate;
}

}  // namespace

CKestrovaDoc::CKestrovaDoc(PageHost& host) : host_(host) {}
CKestrovaDoc::~CKestrovaDoc() = default;

int CKestrovaDoc::RefreshInterval() { return refreshInterval; }

void CKestrovaDoc::SetRefreshInterval(int milliseconds) {
    // Zero or a negative value restores the 2000 ms default.
    refreshInterval = milliseconds > 0 ? milliseconds : kDefaultRefreshInterval;
}

QTimer* CKestrovaDoc::RefreshTimer() const { return host_.refreshTimer(); }

void CKestrovaDoc::NotifyPageChange(int pageState) { emit host_.pageEvents().pageChanging(pageState); }

void CKestrovaDoc::ReportFailure(const QString& text) const {
    // During session restore no error box is shown; the caller still gets the failure return.
    if (host_.isRestoring()) return;
    showMessage(text, {}, Prompts::Icon::Error);
}

bool CKestrovaDoc::OnNewDocument() {
    NotifyPageChange(0);
    if (!view_) return false;
    const CZDKSettings& settings = host_.settings();
    const int documentType = settings.defaultDocumentType.value();
    // A skeleton of the default document type, with a charset meta for the default encoding and
    // line break.
    QByteArray skeleton = PageSkeleton(documentType);
    InsertCharsetMeta(skeleton, CodePage, documentType, settings.encodeType.value(),
                      settings.GetLineBreak());
    view_->SetEditorText(skeleton);
    // The blank skeleton cannot be undone away. The save point is set, then OnTextModified marks
    // the preview stale and starts the timer.
    view_->EmptyUndoBuffer();
    SetModifiedFlag(false);
    OnTextModified();
    return true;
}

bool CKestrovaDoc::OnOpenDocument(const QString& path) {
    NotifyPageChange(0);
    if (!view_) return false;
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // Large only when the file opened and is over the settings' limit; a file that failed to open
    // takes the other branch and is reported below.
    const bool large = opened && file.size() > host_.settings().LargePageBytes();
    QByteArray bytes;
    DecodedPage page;
    if (large) {
        page = LoadInPieces(file);
    } else {
        if (opened) bytes = readWhole(file);
        // A failed open or read leaves the editor untouched.
        if (file.error() == QFileDevice::NoError) {
            page = DecodePage(bytes, EncodingDefaults::From(host_.settings()));
            // While the scope lasts, OnTextModified sees an update in progress and leaves the
            // preview flags and timer alone.
            TextUpdateCounter::Scope update(host_.textUpdates());
            view_->SetEditorReadOnly(false);
            view_->LoadEditorText(page.text);
        }
    }
    // Returns before any document state changes; a large page's failed read has already emptied
    // the editor.
    if (file.error() != QFileDevice::NoError) {
        ReportFailure(QStringLiteral("Failed to open document.\n%1\n%2").arg(path, file.errorString()));
        return false;
    }
    CodePage = page.codePage;
    mark_ = page.mark;
    large_ = large;
    // The editor is read-only when the file cannot be written.
    view_->SetEditorReadOnly(!QFileInfo(path).isWritable());
    host_.repaintFrame();
    SetPathName(path);
    SetModifiedFlag(false);
    UpdateModifiedMarker();
    // A small page's bytes are reused for the hash; a large one is read again by FileIdentity.
    SettleDiskFile(path, large ? nullptr : &bytes);
    // A large page keeps no preview text, and ShowPreview skips it.
    if (large) {
        FileText.clear();
        previewUpToDate_ = false;
    } else {
        // With its path known, so the base element lets the page's images load.
        // The text just read is the editor's: its buffer, which has room to spare,
        // takes the base element in place instead of a page-sized copy being made.
        InsertBaseElement(page.text, pathName_);
        PublishPreview(std::move(page.text), false);
    }
    // The view has the text just loaded: no deferred refresh shows it again.
    PreviewCurrent = DesignInSync = true;
    // Comes after the page is in place, so the warning shows over the loaded text.
    ReportInvalidBytes(path, page);
    return true;
}

// A large page goes into the editor a piece at a time: neither the file nor
// its text is ever held whole beside the editor's copy. A read that fails
// part way leaves the editor empty.
DecodedPage CKestrovaDoc::LoadInPieces(QFile& file) {
    // 16 MiB per piece.
    constexpr qsizetype kPieceSize = 16 * 1024 * 1024;
    DecodedPage page;
    TextUpdateCounter::Scope update(host_.textUpdates());
    view_->SetEditorReadOnly(false);
    view_->LoadEditorPieces(file.size(), [&](const auto& take) {
        page = DecodePageInPieces(file, EncodingDefaults::From(host_.settings()), kPieceSize, take);
    });
    // A read that fails part way empties the editor again.
    if (file.error() != QFileDevice::NoError) view_->LoadEditorText({});
    return page;
}

// Told in every opening path, session restore included: the user should know
// why odd characters show before editing around them.
void CKestrovaDoc::ReportInvalidBytes(const QString& path, const DecodedPage& page) const {
    // Nothing is said when every byte decoded.
    if (!page.report.invalidBytes) return;
    showMessage(
        QStringLiteral("%1\nThis page holds bytes that are not valid in the %2 encoding "
                       "(first on line %3). They are shown as private-use characters and "
                       "written back unchanged when the page is saved.")
            .arg(path, CharsetNameOf(page.codePage))
            .arg(page.firstInvalidLine),
        {}, Prompts::Icon::Warning);
}

bool CKestrovaDoc::OnSaveDocument(const QString& path) {
    const QByteArray lineBreak = host_.settings().GetLineBreak();
    // May ask the user; none means the links are written as they are.
    const std::optional<QByteArray> linkPrefix = LinkPrefixForSave(path);
    QByteArray rewritten;
    if (linkPrefix) {
        // A copy of the editor text with normalised line breaks, whose links are then rewritten.
        rewritten = GetEditorText();
        NormaliseLineBreaks(rewritten, lineBreak);
        RewriteLinks(rewritten, *linkPrefix);
    }
    // Without rewritten links the bytes are made straight from the editor's buffer.
    const QByteArrayView text = linkPrefix ? QByteArrayView(rewritten) : EditorBytes();
    const EncodingDefaults defaults = EncodingDefaults::From(host_.settings());
    const auto writePage = [&](const ByteSink& write) {
        return WritePage(text, lineBreak, CodePage, mark_, FileText, defaults, write);
    };
    QString error;
    // On failure the document keeps its state and the user is told.
    if (!replaceFile(path, writePage, FileMode::KeepOrDefault, error)) {
        ReportFailure(QStringLiteral("Failed to save document.\n%1\n%2\nThe file on disk is unchanged.")
                          .arg(path, error));
        return false;
    }
    // The editor takes the rewritten links only once they are on disk: after a
    // failed write the page still belongs where it was.
    if (linkPrefix) {
        // The links now match a real path, so the provisional one no longer applies.
        ProvisionalPath.clear();
        if (view_) view_->SetEditorText(rewritten);
    }
    SetModifiedFlag(false);
    UpdateModifiedMarker();
    return true;
}

void CKestrovaDoc::RestoreUnsavedText(const QByteArray& text, int codePage, ByteOrderMark mark) {
    CodePage = codePage;
    mark_ = mark;
    if (view_) {
        view_->SetEditorReadOnly(false);
        view_->SetEditorText(text);  // undoable, back to the file's text
        const QFileInfo file(pathName_);
        // Read-only only when the file exists and cannot be written; a missing file stays
        // editable.
        view_->SetEditorReadOnly(file.exists() && !file.isWritable());
    }
    // Marked modified, so closing asks to save the restored text.
    SetModifiedFlag(true);
    OnTextModified();
}

// The prefix for the links when the page moves to another folder and they are
// to be rewritten; none when they stay. An untitled page whose links were
// written for its provisional path counts as coming from there.
std::optional<QByteArray> CKestrovaDoc::LinkPrefixForSave(const QString& newPath) const {
    const QString oldPath = pathName_.isEmpty() ? ProvisionalPath : pathName_;
    // Nothing to rewrite for an untitled page with no provisional path, or a path with no folder.
    if (oldPath.isEmpty() || !oldPath.contains('/')) return std::nullopt;
    if (folderOf(oldPath) == folderOf(newPath)) return std::nullopt;
    // Links written for a provisional path are always rewritten without asking.
    if (!ProvisionalPath.isEmpty()) return RelativePrefix(ProvisionalPath, newPath);
    if (Prompts::current().message(nullptr, QStringLiteral("Do you want to correct links?"),
                                   QStringLiteral("Kestrova"), Prompts::Icon::Question,
                                   Prompts::Buttons::YesNo) == Prompts::Yes)
        return RelativePrefix(oldPath, newPath);
    return std::nullopt;
}

QString CKestrovaDoc::ProposedSaveName() const {
    return DefaultPageName(title_, host_.settings().defaultDocumentExtension.value(),
                           host_.currentSiteRoot());
}

bool CKestrovaDoc::DoSave(const QString& path, bool replace) {
    QString target = path;
    if (target.isEmpty()) {
        // The dialog proposes the current path, or a default name for an untitled page.
        const QString proposed = pathName_.isEmpty() ? ProposedSaveName() : pathName_;
        PageEvents& events = host_.pageEvents();
        // The two signals bracket the Save As dialog.
        emit events.saveAsStarting();
        target = Prompts::current().saveFile(nullptr, QStringLiteral("Save As"), proposed,
                                             QStringLiteral("All Files (*)"));
        emit events.saveAsFinished();
        // A cancelled dialog saves nothing.
        if (target.isEmpty()) return false;
    }
    // Saving over the page's own file first deals with another program's changes.
    if (target == pathName_ && !KeepOtherVersion()) return false;
    if (!OnSaveDocument(target)) return false;
    // With replace, the document takes the new path and settles its identity; without it only a
    // copy is written.
    if (replace) {
        SetPathName(target);
        SettleDiskFile(target);
    }
    return true;
}

bool CKestrovaDoc::Save() { return DoSave(SaveTarget(), true); }

// A file that is gone from a folder that is still there is simply written again.
QString CKestrovaDoc::SaveTarget() const {
    // An empty target makes DoSave ask for a name.
    if (pathName_.isEmpty()) return {};
    const QFileInfo file(pathName_);
    // An existing file that cannot be written also sends the user to Save As.
    if (file.exists()) return file.isWritable() ? pathName_ : QString();
    const QFileInfo folder(file.absolutePath());
    // The file is gone, but its folder is still there: write it again if the folder is writable.
    if (folder.isDir()) return folder.isWritable() ? pathName_ : QString();
    showMessage(QStringLiteral("%1\nThe folder of this page no longer exists. Please choose where to save it.")
                    .arg(pathName_),
                {}, Prompts::Icon::Warning);
    return {};
}

bool CKestrovaDoc::KeepOtherVersion() {
    // Only a changed file needs asking; a gone or unchanged one is written.
    if (DiskFileState() != DiskState::Changed) return true;
    const QString kept = otherVersionPath(pathName_);
    if (Prompts::current().message(nullptr,
                                   QStringLiteral("%1\nAnother program changed this file after it was opened here.\n"
                                                  "Do you want to save this page over it? The other version "
                                                  "will be kept as %2.")
                                       .arg(pathName_, kept),
                                   {}, Prompts::Icon::Warning, Prompts::Buttons::YesNo) != Prompts::Yes)
        return false;
    // The other version must be copied before it is overwritten; otherVersionPath has picked a
    // name no file uses.
    if (QFile::copy(pathName_, kept)) return true;
    ReportFailure(QStringLiteral("Failed to save document.\n%1\nThe other program's version could not be kept "
                                 "as %2.\nThe file on disk is unchanged.")
                      .arg(pathName_, kept));
    return false;
}

void CKestrovaDoc::SettleDiskFile(const QString& path, const QByteArray* read) {
    // A new baseline: earlier reports are forgotten, and listeners that were told of a change hear
    // it is back to Unchanged.
    diskIdentity_ = FileIdentity::Of(path, read);
    reportedIdentity_.reset();
    if (std::exchange(reportedState_, DiskState::Unchanged) != DiskState::Unchanged)
        emit diskFileChanged(int(DiskState::Unchanged));
}

CKestrovaDoc::DiskState CKestrovaDoc::DiskStateOf(const std::optional<FileIdentity>& now) const {
    // An untitled page, or one whose file could not be stat'ed at settling, never counts as
    // changed.
    if (pathName_.isEmpty() || !diskIdentity_) return DiskState::Unchanged;
    if (!now) return DiskState::Gone;
    return now->differsFrom(*diskIdentity_) ? DiskState::Changed : DiskState::Unchanged;
}

CKestrovaDoc::DiskState CKestrovaDoc::DiskFileState() const {
    // Asks without reporting or reloading.
    return pathName_.isEmpty() ? DiskState::Unchanged : DiskStateOf(FileIdentity::Of(pathName_));
}

CKestrovaDoc::DiskState CKestrovaDoc::CheckDiskFile() {
    if (pathName_.isEmpty()) return DiskState::Unchanged;
    const std::optional<FileIdentity> now = FileIdentity::Of(pathName_);
    const DiskState state = DiskStateOf(now);
    if (state == DiskState::Unchanged) return state;
    // Already reported means the same state as last time, and the file is either gone or still has
    // the reported identity. A file changed once is reported; an unchanged recheck is silent; a
    // further change is reported again.
    const bool reported = state == reportedState_ &&
                          (state == DiskState::Gone || (reportedIdentity_ && now && !now->differsFrom(*reportedIdentity_)));
    if (reported) return state;
    reportedState_ = state;
    reportedIdentity_ = now;
    // Reloads automatically only an unmodified page with the setting at 1; a successful reload
    // settles the new identity.
    if (state == DiskState::Changed && !IsModified() && host_.settings().reloadChangedPages.value() == 1 &&
        ReloadFromDisk())
        return DiskState::Unchanged;
    emit diskFileChanged(int(state));
    return state;
}

bool CKestrovaDoc::ReloadFromDisk() { return !pathName_.isEmpty() && OnOpenDocument(pathName_); }

void CKestrovaDoc::KeepMine() {
    // The page stays modified. Its identity is not settled, so a save still asks about the other
    // version.
    modified_ = true;
    UpdateModifiedMarker();
}

bool CKestrovaDoc::SaveModified() {
    if (!IsModified()) return true;
    NotifyPageChange(1);
    QString name = pathName_.isEmpty() ? title_ : pathName_;
    // The modified marker is taken off the name shown in the question.
    if (name.endsWith(ModifiedMarker)) name.chop(ModifiedMarker.size());
    switch (Prompts::current().message(nullptr, QStringLiteral("Save changes to %1?").arg(name), {},
                                       Prompts::Icon::Warning, Prompts::Buttons::YesNoCancel)) {
    case Prompts::Yes:
        // Yes returns whether the save succeeded; a failed save or Cancel keeps the page open.
        return Save();
    case Prompts::No:
        return true;
    default:
        return false;
    }
}

// Modified by the flag or by editor changes since the save point.
bool CKestrovaDoc::IsModified() const { return modified_ || (view_ && view_->EditorModified()); }

void CKestrovaDoc::SetModifiedFlag(bool modified) {
    modified_ = modified;
    // Clearing also sets the editor's save point, so EditorModified reads false too.
    if (!modified && view_) view_->SetSavePoint();
}

void CKestrovaDoc::SetTitle(const QString& title) {
    // Emits only on a real change.
    if (title == title_) return;
    title_ = title;
    emit titleChanged(title_);
}

void CKestrovaDoc::SetPathName(const QString& path, bool addToRecentFiles) {
    pathName_ = path;
    SetTitle(QFileInfo(path).fileName());
    // SetTitle replaced the title, so the marker is added back when the page is modified.
    UpdateModifiedMarker();
    emit pathNameChanged(pathName_);
    if (addToRecentFiles) host_.addToRecentFiles(path);
}

QByteArray CKestrovaDoc::GetEditorText() {
    // The text is also kept in pageText_.
    pageText_ = view_ ? view_->EditorText() : QByteArray();
    return pageText_;
}

bool CKestrovaDoc::IsEditorEmpty() const { return !view_ || view_->EditorLength() == 0; }

QByteArrayView CKestrovaDoc::EditorBytes() const { return view_ ? view_->EditorBytes() : QByteArrayView(); }

// Made straight from the editor's buffer: one copy.
QByteArray CKestrovaDoc::EditorPreviewText() const {
    const QByteArrayView text = EditorBytes();
    std::optional<QByteArray> withBase = WithBaseElement(text, pathName_);
    // Without a base element to insert, the editor bytes are copied as they are.
    return withBase ? std::move(*withBase) : LargeBufferCopy(text);
}

void CKestrovaDoc::GetPreviewText(QByteArray& out) {
    FileText = EditorPreviewText();
    out = FileText;
}

void CKestrovaDoc::RefreshPreview() { ShowPreview(false); }

void CKestrovaDoc::ReloadPreview() { ShowPreview(true); }

// Activating a page asks again for the text it was just given: that is not
// made a second time.
void CKestrovaDoc::ShowPreview(bool reload) {
    // A copy of a large page for a view that is not shown would double its memory.
    if (large_) return;
    // The cache is valid only for the same path, because the base element depends on it.
    if (previewUpToDate_ && previewPath_ == pathName_)
        emit previewTextChanged(FileText, reload);
    else
        PublishPreview(EditorPreviewText(), reload);
}

void CKestrovaDoc::PublishPreview(QByteArray text, bool reload) {
    FileText = std::move(text);
    previewUpToDate_ = true;
    previewPath_ = pathName_;
    emit previewTextChanged(FileText, reload);
}

void CKestrovaDoc::OnTextModified() {
    previewUpToDate_ = false;
    // A pending refresh is cancelled, and restarted below only outside a load.
    QTimer* timer = RefreshTimer();
    if (timer) timer->stop();
    host_.repaintFrame();
    UpdateModifiedMarker();
    emit host_.pageEvents().pageTextChanged(this);
    // Text set by a load or update keeps the preview flags as the loader set them.
    if (host_.textUpdates().InProgress()) return;
    PreviewCurrent = false;
    DesignInSync = false;
    // Restarted on each edit, so the refresh comes one interval after the last change.
    if (timer) timer->start(refreshInterval);
}

void CKestrovaDoc::UpdateModifiedMarker() {
    const bool marked = title_.endsWith(ModifiedMarker);
    // The marker is added or removed only when the title does not already match the modified
    // state.
    if (IsModified() && !marked) SetTitle(title_ + ModifiedMarker);
    if (!IsModified() && marked) SetTitle(title_.left(title_.size() - ModifiedMarker.size()));
}

void CKestrovaDoc::OnEditorUpdate() {
    // No refresh is scheduled during a load or when the preview is current.
    if (host_.textUpdates().InProgress() || PreviewCurrent) return;
    if (QTimer* timer = RefreshTimer()) timer->start(refreshInterval);
}

void CKestrovaDoc::SaveCaretPosition() {
    if (view_) savedCaret_ = view_->CurrentPosition();
}

void CKestrovaDoc::RestoreCaretPosition() {
    // Only a non-negative saved position is restored.
    if (view_ && savedCaret_ >= 0) view_->GotoPosition(savedCaret_);
}

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

#include "document/file_identity.h"
#include "document/page_encoding.h"

class PageEditor;
class QFile;
class PageHost;
class QTimer;

// The document of one HTML page. The text lives in the page's code editor; the
// document turns the file's bytes into that text and back (encoding, line
// breaks, link rewriting), keeps the title's modified marker and schedules the
// deferred refresh of the preview.
class CKestrovaDoc : public QObject {
    Q_OBJECT
public:
    static inline const QString ModifiedMarker = QStringLiteral(" *");

    explicit CKestrovaDoc(PageHost& host);
    ~CKestrovaDoc() override;

    // Not owned; the window that shows the editor clears it before the editor goes.
    void SetView(PageEditor* view) {
        view_ = view;
        previewUpToDate_ = false;
    }
    PageEditor* GetView() const { return view_; }

    bool OnNewDocument();
    bool OnOpenDocument(const QString& path);
    bool OnSaveDocument(const QString& path);
    // Puts text kept from a run that crashed into the page, with the encoding
    // it had then. The page is modified; its file is untouched until a save.
    void RestoreUnsavedText(const QByteArray& text, int codePage, ByteOrderMark mark);
    // Saves under `path`, or asks for a name when it is empty; `replace` makes the
    // saved path the page's own.
    bool DoSave(const QString& path, bool replace);
    // Offers to save a modified page: false when the user cancels.
    bool SaveModified();
    // Saves the page in its file, or asks for a name when it has none or the
    // file cannot be written there.
    bool Save();

    // The page's file as other programs may have left it since the page read
    // or saved it.
    enum class DiskState { Unchanged, Changed, Gone };
    DiskState DiskFileState() const;
    // Looks at the file again: a change not reported yet is reported through
    // diskFileChanged, or, for a page without unsaved changes when the user
    // chose so, the file is read again without a word.
    DiskState CheckDiskFile();
    // Reads the file again in place of the page's text.
    bool ReloadFromDisk();
    // The page's text stays the one to save over the changed file (which is
    // still asked about then); the page counts as modified.
    void KeepMine();

    // A page read from a file above the large-page size: it has no preview
    // (the design view stays off) and no recovery copy while it is edited.
    bool IsLargePage() const { return large_; }

    bool IsModified() const;
    void SetModifiedFlag(bool modified);
    const QString& GetTitle() const { return title_; }
    void SetTitle(const QString& title);
    const QString& GetPathName() const { return pathName_; }
    // Makes `path` the page's own (title, recent-file list).
    void SetPathName(const QString& path, bool addToRecentFiles = true);

    QByteArray GetEditorText();
    bool IsEditorEmpty() const;
    // Shows the current text in the design view; a view that shows it already
    // is left as it is.
    void RefreshPreview();
    // Shows the current text again even when the view has it (files the page
    // uses may have changed).
    void ReloadPreview();
    void GetPreviewText(QByteArray& out);
    // The editor's text is about to change (an edit) or has changed (a page
    // read in).
    void OnTextModified();
    // The editor's text reached or left its saved state.
    void UpdateModifiedMarker();
    void OnEditorUpdate();
    void SaveCaretPosition();
    void RestoreCaretPosition();

    // The interval of the main window's deferred refresh (timer 1).
    static int RefreshInterval();
    // Tests shorten it; 0 or less restores the default.
    static void SetRefreshInterval(int milliseconds);

    QString ProvisionalPath;
    QByteArray FileText;
    int CodePage = 0;
    bool PreviewCurrent = false;
    bool DesignEngineMark = false;
    bool DesignInSync = false;

    ByteOrderMark GetByteOrderMark() const { return mark_; }

signals:
    void titleChanged(const QString& title);
    void pathNameChanged(const QString& path);
    // Another program changed the page's file (a DiskState), or, with
    // Unchanged, the page and its file agree again.
    void diskFileChanged(int state);
    // The text for the page's preview, with its base element; `reload` asks
    // for it to be shown again even if the view shows that text.
    void previewTextChanged(const QByteArray& text, bool reload);

private:
    void NotifyPageChange(int pageState);
    void ReportFailure(const QString& text) const;
    void ReportInvalidBytes(const QString& path, const DecodedPage& page) const;
    DecodedPage LoadInPieces(QFile& file);
    std::optional<QByteArray> LinkPrefixForSave(const QString& newPath) const;
    // The editor's text in place (empty without an editor).
    QByteArrayView EditorBytes() const;
    // The editor's text with its base element.
    QByteArray EditorPreviewText() const;
    void ShowPreview(bool reload);
    // `text` (the editor's text with its base element) becomes the preview's.
    void PublishPreview(QByteArray text, bool reload);
    QString ProposedSaveName() const;
    // The path Save writes to; empty when it must ask (telling why when the
    // page's folder is gone).
    QString SaveTarget() const;
    // Asks before a save over a file another program changed, and keeps that
    // version beside it; false when the save must not go on.
    bool KeepOtherVersion();
    // The page and the file at `path` agree from here on.
    void SettleDiskFile(const QString& path, const QByteArray* read = nullptr);
    // The file's state, given what is at the page's path now.
    DiskState DiskStateOf(const std::optional<FileIdentity>& now) const;
    QTimer* RefreshTimer() const;

    PageHost& host_;
    PageEditor* view_ = nullptr;
    QString pathName_;
    QString title_;
    QByteArray pageText_;
    bool modified_ = false;
    bool large_ = false;
    int savedCaret_ = -1;
    ByteOrderMark mark_ = ByteOrderMark::None;
    // FileText was made from the editor's text as it stands, for previewPath_.
    bool previewUpToDate_ = false;
    QString previewPath_;
    // The file as the page last read or saved it.
    std::optional<FileIdentity> diskIdentity_;
    // The change last reported, so that it is reported once.
    DiskState reportedState_ = DiskState::Unchanged;
    std::optional<FileIdentity> reportedIdentity_;
};

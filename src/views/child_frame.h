#pragma once

#include <QMdiSubWindow>
#include <QRect>

class CKestrovaDoc;
class CKestrovaView;
class CZDKMultiDocTemplate;
struct CZDKSettings;
class CZDKSplitterWnd;
class CZDPreviewContainer;
class DiskChangeBar;

// A page's window in the main frame's page area: the code editor of one page
// document above its preview container. The lower row can be hidden; a new
// window takes its row proportions and design state from the window that was
// active when it was made. Closing it offers to save the page first.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // `active` is the page window active while this one is made, or null.
    CChildFrame(CZDKMultiDocTemplate& pages, const CChildFrame* active = nullptr);
    ~CChildFrame() override;

    CKestrovaDoc* document() const { return document_; }
    CKestrovaView* view() const { return view_; }
    CZDKSplitterWnd* splitter() const { return splitter_; }
    CZDPreviewContainer* previewContainer() const { return preview_; }
    // The bar above the editor that tells of changes other programs made to the file.
    DiskChangeBar* diskChangeBar() const { return diskChangeBar_; }
    // The "Menu Preview" page, where a running plug-in shows its menu.
    QWidget* menuPreviewPage() const;

    bool IsDesignShown() const;
    // Shows or hides the lower row (the design command).
    void SetDesignShown(bool shown);
    void OnViewDesign() { SetDesignShown(!IsDesignShown()); }
    void GetPaneSizes(int& first, int& second) const;
    // Puts the window's layout (rows, design view, placement) into the layout
    // settings in memory; the exit write stores them.
    void StoreLayout(CZDKSettings& settings) const;

    // The rectangle the window has when it is neither maximized nor minimized.
    QRect normalRect() const { return normalRect_; }
    // Sets that rectangle; a maximized window takes it when it is restored.
    void SetNormalRect(const QRect& rect);
    // Where a new page window goes: offset from the active one (`active` is
    // its normal rectangle, or empty), else the saved rectangle, else the
    // top left corner when it would start outside `client`.
    static QRect PlaceNewWindow(const QRect& active, int offset, const QRect& saved,
                                const QSize& client);
    // Places this new window by that rule, in `client` of the page area.
    void PlaceInArea(const CChildFrame* active, const QSize& client);

    // The caption from the page's title and path; `extension` ends a page
    // that was never saved.
    static QString FrameTitle(const QString& title, const QString& path, const QString& extension);
    void OnUpdateFrameTitle();

    // This page became the selected one: the design engine follows it.
    void OnPageSwitch();

signals:
    // The window was closed; it is deleted soon after.
    void closed();
    // IsDesignShown changed.
    void designShownChanged(bool shown);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnCreateClient(const CChildFrame* active);
    void OnEditModeToggled(bool on);
    void CaptureNormalRect();
    void SetEditMode(int mode);

    CZDKMultiDocTemplate& pages_;
    CKestrovaDoc* document_;
    CKestrovaView* view_;
    CZDKSplitterWnd* splitter_;
    CZDPreviewContainer* preview_;
    DiskChangeBar* diskChangeBar_;
    QRect normalRect_;
};

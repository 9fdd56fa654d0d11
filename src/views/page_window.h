#pragma once

#include <QMdiSubWindow>

class CKestrovaDoc;
class CKestrovaView;

// A page's window in the main frame's page area: the code editor of one page
// document above the page's preview tabs ("Page View", "Menu Preview").
// Closing it offers to save the page first.
class CPageWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    CPageWindow();
    ~CPageWindow() override;

    CKestrovaDoc* document() const { return document_; }
    CKestrovaView* view() const { return view_; }
    // The tab page in which a running plug-in shows its menu.
    QWidget* menuPreviewPage() const { return menuPreview_; }

signals:
    // The window was closed; it is deleted soon after.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CKestrovaDoc* document_;
    CKestrovaView* view_;
    QWidget* menuPreview_;
};

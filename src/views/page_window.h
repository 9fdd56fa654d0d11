#pragma once

#include <QMdiSubWindow>

class CKestrovaDoc;
class CKestrovaView;

// A page's window in the main frame's page area: the code editor of one page
// document. Closing it offers to save the page first.
class CPageWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    CPageWindow();
    ~CPageWindow() override;

    CKestrovaDoc* document() const { return document_; }
    CKestrovaView* view() const { return view_; }

signals:
    // The window was closed; it is deleted soon after.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CKestrovaDoc* document_;
    CKestrovaView* view_;
};

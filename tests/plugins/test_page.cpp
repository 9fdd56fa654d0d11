/*
 * Builds the page windows used by the plug-in host tests: a code editor above a tab widget whose
 * Menu Preview tab is selected, each opened as an active MDI sub-window. installHook points the
 * host's active-page lookup at whichever TestPage is active.
 */
#include "test_page.h"

#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/kestrova_app.h"
#include "ui/main_frame.h"

TestPage::TestPage(const QByteArray& text, QString title, QString path)
    : editor_(new QsciScintilla(this)),
      preview_(new QWidget),
      title_(std::move(title)),
      path_(std::move(path)) {
    editor_->setUtf8(true);
    editor_->setText(QString::fromUtf8(text));
    auto* tabs = new QTabWidget;
    tabs->addTab(new QLabel(QStringLiteral("design view")), QStringLiteral("Page View"));
    tabs->addTab(preview_, QStringLiteral("Menu Preview"));
    // Index 1 makes Menu Preview the tab shown first.
    tabs->setCurrentIndex(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_, 3);
    layout->addWidget(tabs, 2);
}

TestPage* TestPage::open(const QByteArray& text, const QString& title, const QString& path) {
    auto* page = new TestPage(text, title, path);
    QMdiSubWindow* window = theMainFrame()->mdiArea()->addSubWindow(page);
    // Closing the sub-window deletes it and the page inside it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    window->show();
    theMainFrame()->mdiArea()->setActiveSubWindow(window);
    return page;
}

void TestPage::installHook() {
    // The hook returns null when there is no main frame or no active sub-window, or when the
    // active sub-window holds something other than a TestPage.
    PluginHostHooks::instance().activePage = []() -> HostPage* {
        CMainFrame* frame = theMainFrame();
        QMdiSubWindow* window = frame ? frame->mdiArea()->activeSubWindow() : nullptr;
        return window ? dynamic_cast<TestPage*>(window->widget()) : nullptr;
    };
}

void TestPage::refreshPreview() {
    updateFlagAtRefresh.append(theApp()->TextUpdateInProgress);
}

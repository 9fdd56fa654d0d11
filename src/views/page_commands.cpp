/*
 * Connects the main frame's File, Edit and View commands and its recent-file entries to the pages
 * of `pages`, each through a handler registered with frame.setHandler. Most page commands go
 * through onActivePage, so they act on the page window that is active when they are triggered.
 * Edit commands call members of that page's code editor through member pointers, and some gain a
 * second shortcut. The recent-file actions are created and inserted into the File menu once, then
 * relabelled each time the template reports a change to its recent list.
 */
#include "views/page_commands.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMdiArea>

#include "document/kestrova_doc.h"
#include "platform/prompts.h"
#include "ui/command_ids.h"
#include "ui/first_run_page.h"
#include "ui/main_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"
#include "views/page_printing.h"
#include "views/child_frame.h"

namespace {

const QString kOpenFilter = QStringLiteral("HTML Files (*.html *.htm);;All Files (*)");

// Runs `command` on the active page window, when there is one.
template <typename Command>
std::function<void()> onActivePage(CZDKMultiDocTemplate& pages, Command command) {
    // The window is looked up at each trigger rather than when the handler is made, so the handler
    // follows whichever page is active and does nothing when none is; `pages` is captured by
    // reference and must outlive the handler.
    return [&pages, command] {
        if (CChildFrame* window = pages.ActivePageWindow()) command(*window);
    };
}

void connectFileCommands(CMainFrame& frame, CZDKMultiDocTemplate& pages) {
    frame.setHandler(Cmd::FileNew, [&pages] { pages.NewDocument(); });
    frame.setHandler(Cmd::FileOpen, [&frame, &pages] {
        const QString path = Prompts::current().openFile(&frame, QStringLiteral("Open"), QString(),
                                                         kOpenFilter);
        // An empty path opens nothing.
        if (!path.isEmpty()) pages.OpenDocumentFile(path);
    });
    frame.setHandler(Cmd::FileClose, onActivePage(pages, [](CChildFrame& w) { w.close(); }));
    frame.setHandler(Cmd::FileSave, onActivePage(pages, [](CChildFrame& w) { w.document()->Save(); }));
    frame.setHandler(Cmd::FileSaveAs, onActivePage(pages, [](CChildFrame& w) {
                         w.document()->DoSave(QString(), true);
                     }));
    frame.setHandler(Cmd::FilePrint, onActivePage(pages, [&frame](CChildFrame& w) {
                         PagePrinting::Print(*w.view(), w.document()->GetTitle(), &frame);
                     }));
    frame.setHandler(Cmd::FilePrintPreview, onActivePage(pages, [&frame](CChildFrame& w) {
                         PagePrinting::PrintPreview(*w.view(), w.document()->GetTitle(), &frame);
                     }));
    frame.setHandler(Cmd::FilePrintSetup, [&frame] { PagePrinting::PageSetup(&frame); });
}

void connectViewCommands(CMainFrame& frame, CZDKMultiDocTemplate& pages) {
    // The action is made checkable only when the frame has one; the handler is registered either
    // way.
    if (QAction* design = frame.action(Cmd::ViewDesign)) {
        design->setCheckable(true);
        design->setStatusTip(QStringLiteral("Show/hide Design view"));
    }
    frame.setHandler(Cmd::ViewDesign, onActivePage(pages, [](CChildFrame& w) { w.OnViewDesign(); }));
}

void connectEditCommands(CMainFrame& frame, CZDKMultiDocTemplate& pages) {
    // The frame's command id, the editor member it runs, and an optional second shortcut as key
    // text (null for none).
    struct EditCommand {
        int command;
        void (CKestrovaView::*run)();
        const char* extraKey;
    };
    // The QsciScintilla members convert to pointers to CKestrovaView members because the view
    // derives from QsciScintilla.
    const EditCommand commands[] = {
        {Cmd::EditUndo, &QsciScintilla::undo, "Alt+Backspace"},
        {Cmd::EditRedo, &QsciScintilla::redo, nullptr},
        {Cmd::EditCut, &QsciScintilla::cut, "Shift+Del"},
        {Cmd::EditCopy, &QsciScintilla::copy, "Ctrl+Ins"},
        {Cmd::EditPaste, &QsciScintilla::paste, "Shift+Ins"},
        {Cmd::EditFind, &CKestrovaView::OnEditFind, nullptr},
        {Cmd::EditRepeat, &CKestrovaView::OnEditRepeat, nullptr},
        {Cmd::EditReplace, &CKestrovaView::OnEditReplace, nullptr},
    };
    for (const EditCommand& edit : commands) {
        QAction* action = frame.action(edit.command);
        if (!action) continue;
        // The extra key is added beside the action's current shortcut, so Undo, for example,
        // answers to both its own key and Alt+Backspace.
        if (edit.extraKey)
            action->setShortcuts({action->shortcut(), QKeySequence(QString::fromLatin1(edit.extraKey))});
        // The member pointer is copied into the handler, because `edit` goes out of scope at the
        // end of each iteration.
        frame.setHandler(edit.command, onActivePage(pages, [run = edit.run](CChildFrame& w) {
                             (w.view()->*run)();
                         }));
    }
}

// A recent page that cannot be opened any more leaves the list; one the user
// chose not to open (a large page) stays.
void openRecentPage(CZDKMultiDocTemplate& pages, const QString& path) {
    bool declined = false;
    // Example: a failed open with `declined` left false removes the path; a failed open with
    // `declined` set keeps it. An empty path is ignored.
    if (!path.isEmpty() && !pages.OpenDocumentFile(path, &declined) && !declined)
        pages.RemoveFromRecentFiles(path);
}

// The recent files take the place of the "Recent File" item, one action each,
// and are links on the first-run page.
void connectRecentFiles(CMainFrame& frame, CZDKMultiDocTemplate& pages) {
    QAction* first = frame.action(Cmd::FileMruFirst);
    QMenu* fileMenu = frame.menuNamed(QStringLiteral("File"));
    if (!first || !fileMenu) return;
    QList<QAction*> entries{first};
    // Each new action goes before the one that now sits i places after `first`. If `first` is at
    // index 3, entry 1 goes before index 4 and entry 2 before index 5, so the entries follow
    // `first` in order. Past the menu's end, value() gives null and insertAction appends.
    for (int i = 1; i < RecentFileList::kSize; ++i) {
        auto* entry = new QAction(&frame);
        entry->setData(Cmd::FileMruFirst + i);
        fileMenu->insertAction(fileMenu->actions().value(fileMenu->actions().indexOf(first) + i),
                               entry);
        entries << entry;
    }
    // `entries` is copied into the lambda; the frame and the template are captured by reference.
    auto update = [&frame, &pages, entries, first] {
        const QStringList files = pages.RecentFiles().entries();
        frame.firstRunPage()->SetRecentPages(files);
        first->setEnabled(!files.isEmpty());
        // With no recent files, `first` stays visible but disabled under the plain label;
        // otherwise the loop below gives it the first file's text.
        if (files.isEmpty()) first->setText(QStringLiteral("Recent File"));
        for (int i = 0; i < entries.size(); ++i) {
            if (i < files.size())
                entries[i]->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files[i])));
            // With two files, entries 0 and 1 show and the rest hide.
            entries[i]->setVisible(i == 0 || i < files.size());
        }
    };
    for (int i = 0; i < entries.size(); ++i) {
        // Whatever was connected to triggered is dropped, so each entry runs only the handler
        // below.
        QObject::disconnect(entries[i], &QAction::triggered, nullptr, nullptr);
        QObject::connect(entries[i], &QAction::triggered, &frame, [&pages, i] {
            // The list is read when the entry is triggered, so entry i opens the file at that
            // place now; an index past the list gives an empty path, which opens nothing.
            openRecentPage(pages, pages.RecentFiles().entries().value(i));
        });
    }
    QObject::connect(frame.firstRunPage(), &FirstRunPage::recentPageChosen, &frame,
                     [&pages](const QString& path) { openRecentPage(pages, path); });
    QObject::connect(&pages, &CZDKMultiDocTemplate::recentFilesChanged, &frame, update);
    // Fills the menu and the first-run page at once, without waiting for the first change.
    update();
}

}  // namespace

void ConnectPageCommands(CMainFrame& frame, CZDKMultiDocTemplate& pages) {
    connectFileCommands(frame, pages);
    connectEditCommands(frame, pages);
    connectViewCommands(frame, pages);
    connectRecentFiles(frame, pages);
}

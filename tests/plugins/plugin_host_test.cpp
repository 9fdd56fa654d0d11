/*
 * Drives the studio's plug-in host through the PluginHost fixture. Each test opens a page, presses
 * a plug-in's button on the Plugins bar, then checks the plug-in's log lines, the host session
 * fields, which bar buttons are checked and the plug-in panes. The C test plug-in unloads as soon
 * as its run returns, while the Qt one stays resident. So the tests cover both lifetimes:
 * unloading by a second press, by starting another plug-in or by closing the last page, and the
 * page events a resident plug-in hears. Broken plug-ins run with closeTheDialogWhenItWaits armed,
 * so the dialog a failure leaves open cannot block the test.
 */
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <functional>
#include <QCoreApplication>
#include <QDockWidget>
#include <QToolBar>
#include <QTreeWidget>

#include "document/kestrova_doc.h"
#include "open_page.h"
#include "plugin_host_fixture.h"
#include "plugins/host_object.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"
#include "views/child_frame.h"
#include "support/screenshot.h"

namespace {

// The C plug-in logs what it was handed. The first line is the size of the table it received,
// expected as 27 pointer widths, so 216 bytes with 8-byte pointers. The host line must show the
// same address the host object has as an IHost.
TEST_F(PluginHost, TheCPluginSeesTheEnvironmentTableAndTheHostObject) {
    openPage("<html></html>");
    press(CPlugin);
    // Converting to IHost before printing matters when the host's class has more than one base:
    // the base subobject's address can then differ from the address of the whole object.
    const QString host = QString::asprintf("c: host=%p", static_cast<void*>(static_cast<IHost*>(&app.host())));
    EXPECT_EQ(log(), QStringList({QString("c: size=%1 unexpected slots=0").arg(27 * sizeof(void*)),
                                  "c: initial=1", "c: hostname=ZDExternalHost", host,
                                  "c: other-case untouched=1", "c: versions=2,2", "c: named pane=1 same=1", "c: product=ZD",
                                  "c: text length=13", "c: selection=2,5"}));
    EXPECT_TRUE(prompts.messages().isEmpty()) << "the later openDialog registration won";
    // The pane it asked for by name, once for both calls, went with it.
    QDockWidget* own = frame->pluginPane(CMainFrame::kPluginPaneCount);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->windowTitle(), "Menu Colours");
    EXPECT_FALSE(frame->pluginPane(CMainFrame::kPluginPaneCount + 1));
    EXPECT_FALSE(own->isVisible());
}

TEST_F(PluginHost, SetPageTextAndSetSelectionWorkOnTheActiveEditor) {
    CChildFrame* page = openPage("<html></html>");
    QList<bool> updateFlagAtRefresh;
    // Records the update flag each time the document announces new preview text. This separates
    // the refresh made inside SetPageText from the one made after the run.
    QObject::connect(page->document(), &CKestrovaDoc::previewTextChanged, page,
                     [&] { updateFlagAtRefresh << app.TextUpdateInProgress.InProgress(); });
    press(CPlugin);
    EXPECT_EQ(page->view()->EditorText(), "<p>one</p>\n<p>two</p>\n<p>three</p>\n");
    // Once by SetPageText with the change marked as the program's, once after the run.
    EXPECT_EQ(updateFlagAtRefresh, QList<bool>({true, false}));
    EXPECT_FALSE(app.TextUpdateInProgress.InProgress());
    // Anchor and caret are checked separately because their order matters: here the caret at 2
    // sits before the anchor at 5.
    EXPECT_EQ(page->view()->SendScintilla(QsciScintillaBase::SCI_GETANCHOR), 5);
    EXPECT_EQ(page->view()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 2);
}

// A zero result from the C plug-in clears every trace of the run. The module is unmapped,
// LoadedPluginModule is null, ActivePluginCommand is back to -1 and no button is checked.
TEST_F(PluginHost, AResultOfZeroUnloadsAtOnceAndMinusOneStaysResident) {
    openPage("<html></html>");
    press(CPlugin);
    EXPECT_FALSE(isLoaded(CPlugin));
    EXPECT_EQ(session().LoadedPluginModule, nullptr);
    EXPECT_EQ(session().ActivePluginCommand, -1);
    EXPECT_TRUE(checkedButtons().isEmpty());

    // The Qt plug-in stays loaded. Its command is kFirstCommand plus its catalogue index, which is
    // 1 for QtPlugin. Its button stays checked, and a notify sink is registered for it.
    press(QtPlugin);
    EXPECT_TRUE(isLoaded(QtPlugin));
    EXPECT_EQ(session().ActivePluginCommand, CZDKPlugins::kFirstCommand + 1);
    EXPECT_EQ(checkedButtons(), QStringList{"Zondrivet Tree Menu"});
    EXPECT_NE(session().PluginNotifySink, nullptr);
}

// The two fixed panes must be shown with the titles the plug-in gave them, leading spaces
// included. The plug-in must also have put widgets into both panes and into the page's Menu
// Preview tab.
TEST_F(PluginHost, AResidentPluginFillsThePanesAndThePreviewPage) {
    CChildFrame* page = openPage("<html></html>");
    press(QtPlugin);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(frame->pluginPane(i)->isVisible()) << i;
    EXPECT_EQ(frame->pluginPane(0)->windowTitle(), "  Tree Menu - Menu Structure");
    EXPECT_EQ(frame->pluginPane(1)->windowTitle(), "  Tree Menu - Menu Settings");
    EXPECT_NE(paneContent(0)->findChild<QTreeWidget*>(), nullptr);
    EXPECT_FALSE(paneContent(1)->findChildren<QWidget*>().isEmpty());
    EXPECT_FALSE(page->menuPreviewPage()->findChildren<QWidget*>().isEmpty());
    // The resize and one pass of the event loop let the layout settle before the screenshot is
    // saved.
    frame->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(*frame, "plugin-panes.png"));
}

// A second press on the running plug-in's button is a stop request. The log shows a single open,
// then a detach with code 0.
TEST_F(PluginHost, PressingTheRunningPluginsButtonUnloadsIt) {
    CChildFrame* page = openPage("<html></html>");
    press(QtPlugin);
    press(QtPlugin);
    EXPECT_EQ(log(), QStringList({"qt: open", "qt: detach 0"}));
    EXPECT_FALSE(isLoaded(QtPlugin));
    EXPECT_TRUE(checkedButtons().isEmpty());
    EXPECT_EQ(session().PluginNotifySink, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(frame->pluginPane(i)->isVisible()) << i;
        // No child widgets remain, so nothing the unloaded module created is left in the panes or
        // in the preview page.
        EXPECT_TRUE(paneContent(i)->findChildren<QWidget*>().isEmpty()) << i;
    }
    EXPECT_TRUE(page->menuPreviewPage()->findChildren<QWidget*>().isEmpty());
}

TEST_F(PluginHost, StartingAnotherPluginUnloadsTheFirstCompletelyBeforeLoading) {
    openPage("<html></html>");
    press(QtPlugin);
    press(CPlugin);
    const QStringList lines = log();
    // Only the first three lines are compared. What matters is that the Qt plug-in's detach comes
    // before the C plug-in's first line; the C plug-in's later lines are checked elsewhere.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(0, 3),
              QStringList({"qt: open", "qt: detach 0",
                           QString("c: size=%1 unexpected slots=0").arg(27 * sizeof(void*))}));
    // Neither is loaded at the end: the Qt one was unloaded before the C one loaded, and the C one
    // unloads on its zero result.
    EXPECT_FALSE(isLoaded(QtPlugin));
    EXPECT_FALSE(isLoaded(CPlugin));
    EXPECT_TRUE(checkedButtons().isEmpty());
}

TEST_F(PluginHost, ClosingTheLastPageDetachesTwiceAndClearsTheChecks) {
    CChildFrame* page = openPage("<html></html>");
    press(QtPlugin);
    page->close();
    // Runs what closing the sub-window posted before the log is read. Closing the only page gives
    // the resident plug-in a detach 2, then the detach 0 of the unload itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(log(), QStringList({"qt: open", "qt: detach 2", "qt: detach 0"}));
    EXPECT_FALSE(isLoaded(QtPlugin));
    EXPECT_TRUE(checkedButtons().isEmpty());
    EXPECT_EQ(session().ActivePluginCommand, -1);
}

TEST_F(PluginHost, PageEventsAreAnnouncedToAResidentPlugin) {
    struct Case {
        const char* name;
        std::function<void(CChildFrame*)> event;
        QStringList heard;
        // The PluginPageState each event should leave. The loop sets it to -1 first, so an
        // expected -1 means the event did not touch it.
        int pageState;
    };
    const Case cases[] = {
        {"new page", [this](CChildFrame*) { app.docTemplate()->NewDocument(); },
         {"qt: before page change 1"}, 0},
        {"open", [](CChildFrame*) { openPage("<p>other</p>"); }, {"qt: before page change 1"}, 0},
        {"save question",
         [this](CChildFrame* page) {
             // An edited page whose save question is answered No: the plug-in hears the page
             // change and the state becomes 1.
             page->view()->SetEditorText("<p>changed</p>");
             prompts.answerMessages({Prompts::No});
             page->document()->SaveModified();
         },
         {"qt: before page change 1"}, 1},
        {"Save As",
         [this](CChildFrame* page) {
             // Save As to a new path is heard as a page change followed by a page sync.
             prompts.answerPaths({home.file("saved as.html")});
             frame->action(Cmd::FileSaveAs)->trigger();
             EXPECT_EQ(page->document()->GetPathName(), home.file("saved as.html"));
         },
         {"qt: before page change 1", "qt: page sync"}, -1},
        {"page window closed", [](CChildFrame* page) { page->close(); }, {}, 0},
    };
    // Each case starts from two pages with the first one active and the Qt plug-in freshly loaded.
    // Deleting the log drops the open line, so only what the event caused is compared. Closing one
    // of two pages is announced with nothing at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChildFrame* page = openPage("<html></html>");
        openPage("<html></html>");  // so that closing one page leaves another
        page->mdiArea()->setActiveSubWindow(page);
        press(QtPlugin);
        // -1 is set as a marker, so a case that expects -1 proves the event left the state alone.
        session().PluginPageState = -1;
        QFile::remove(home.file("plugin.log"));
        c.event(page);
        EXPECT_EQ(log(), c.heard);
        EXPECT_EQ(session().PluginPageState, c.pageState);
        // Unloading at the end of each case makes the next press load the plug-in again; pressing
        // a running plug-in's button would unload it instead.
        app.ClosePlugin();
    }
}

// Manage Sites runs a modal dialog, so closeTheDialogWhenItWaits is armed before each trigger.
// While the plug-in is resident the dialog is announced as a page change and a sync. After the
// second press unloads it, the log grows only by the detach line: open, change, sync and detach
// make 4.
TEST_F(PluginHost, ManageSitesIsAnnouncedToAResidentPluginOnly) {
    openPage("<html></html>");
    press(QtPlugin);
    closeTheDialogWhenItWaits();
    frame->action(Cmd::ManageSites)->trigger();
    EXPECT_EQ(log(), QStringList({"qt: open", "qt: before page change 1", "qt: page sync"}));
    press(QtPlugin);
    closeTheDialogWhenItWaits();
    frame->action(Cmd::ManageSites)->trigger();
    EXPECT_EQ(log().size(), 4) << "after unloading only the detach was added";
}

TEST_F(PluginHost, BrokenPluginsAreReportedAndLeaveTheRightState) {
    struct Case {
        const char* name;
        Plugin plugin;
        const char* message;  // the start of the one message
        bool stillLoaded;
        bool stillChecked;
    };
    // A missing module leaves the button checked with nothing loaded, and a missing or failing
    // openDialog clears both. A missing entry point or either interface mismatch keeps the module
    // mapped and the button checked.
    const Case cases[] = {
        {"missing module", Missing, "Error due loading of plug-in dll\n\n", false, true},
        {"no MM_InitWrapper", NoInit, "Can't find MM_InitWrapper entry in the dll\n\n", true, true},
        {"no openDialog", NoOpenDialog, "\"openDialog\" function not found.", false, false},
        {"openDialog fails", OpenDialogFails, "\"openDialog\" function failed.", false, false},
        {"another ABI", OtherAbi, "The plug-in was built for plug-in interface 2, but this studio "
                                  "offers interface 1.", true, true},
        {"a newer API", NewerApi, "The plug-in needs version 4 of the plug-in interface, but this version of "
                                  "Zondrivet Quorvane offers version 3. Update Zondrivet Quorvane to run it.", true, true},
    };
    openPage("<html></html>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the prompts makes the expected count of one message refer to this case alone.
        prompts.clear();
        closeTheDialogWhenItWaits();
        press(c.plugin);
        ASSERT_EQ(prompts.messages().size(), 1);
        EXPECT_TRUE(prompts.messages()[0].startsWith(c.message)) << prompts.messages()[0].toStdString();
        EXPECT_EQ(session().LoadedPluginModule != nullptr, c.stillLoaded);
        EXPECT_EQ(!checkedButtons().isEmpty(), c.stillChecked);
        // Unloading and unchecking undo whatever the failure left, so each case starts with no
        // module and no checked button.
        app.ClosePlugin();
        app.plugins().CheckPluginButton(-1);
    }
}

// The message for a module that cannot be loaded names its path and adds the loader's own reason,
// which for an absent file contains "No such file".
TEST_F(PluginHost, ALoadFailureNamesTheModuleAndTheLoadersReason) {
    openPage("<html></html>");
    closeTheDialogWhenItWaits();
    press(Missing);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains(item(Missing)->dllPath()));
    EXPECT_TRUE(prompts.messages()[0].contains("No such file"));
}

}  // namespace

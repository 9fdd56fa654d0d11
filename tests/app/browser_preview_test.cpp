/*
 * Drives browser preview through the running application: discovery at start, storage of the list
 * in the settings hive, the preview menu and toolbar button, and the address given to a browser
 * for plain files, a local-folder site and an FTP site. Each browser is a shell script with a
 * desktop entry in the temporary home. install() has to come before start(), because the tests
 * show the list being discovered when the application starts. The prompts object collects the
 * messages the application shows, and the tests compare those messages.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QToolBar>

#include "../publish/ftp_server.h"
#include "../publish/publish_fixture.h"
#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "platform/registry_hive.h"
#include "pluginrt/plugin_session.h"
#include "support/recording_prompts.h"
#include "support/screenshot.h"
#include "support/temp_home.h"
#include "ui/browser_bar.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"
#include "views/doc_template.h"

namespace {

// The studio started in a home whose desktop knows the recording browsers
// installed with install(): scripts that write the arguments they are started
// with into "<script>.args".
class BrowserPreview : public ::testing::Test {
protected:
    void install(const QString& program, const QString& name, bool isDefault = false) {
        const QString script = home.file("bin/" + program);
        // The arguments are written to a ".part" file and then renamed, so that ".args" appears
        // complete in one step. received() relies on this when it waits only for the file to
        // exist.
        writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n");
        // Owner read, write and execute, so that the desktop entry's Exec can run the script.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(home.file("data/applications/" + program + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + script.toUtf8() +
                      " %u\nMimeType=text/html;x-scheme-handler/http;\n");
        // Only a default browser gets an http entry, and each default rewrites the whole file.
        if (isDefault)
            writeFile(home.file("config/mimeapps.list"),
                      "[Default Applications]\nx-scheme-handler/http=" + program.toUtf8() + ".desktop\n");
    }

    void start() {
        app = std::make_unique<CKestrovaApp>();
        ASSERT_TRUE(app->InitInstance());
    }

    CKestrovaDoc* openPage(const QString& relative) {
        writeFile(home.file(relative), "<html><body>page</body></html>");
        // The page file is written first, so the opened document has a real path, which may
        // contain spaces or '#'.
        return app->docTemplate()->OpenDocumentFile(home.file(relative));
    }

    // The arguments `program` was started with; empty when it was not started
    // within a few seconds.
    QStringList received(const QString& program, int timeoutMs = 10000) {
        const QString path = home.file("bin/" + program + ".args");
        // A timeout gives an empty list, which lets tests check that a browser was not started.
        if (!waitUntil([&] { return QFile::exists(path); }, timeoutMs)) return {};
        QStringList arguments = QString::fromUtf8(readFile(path)).split('\n');
        // printf ends each argument with a newline, so split leaves one empty string at the end.
        arguments.removeLast();
        return arguments;
    }

    // Runs the command through the main window's action, as a menu item or key would.
    void trigger(int command) { app->mainWindow()->action(command)->trigger(); }

    static QStringList texts(const QMenu* menu) {
        QStringList items;
        for (const QAction* item : menu->actions()) items << (item->isSeparator() ? "-" : item->text());
        return items;
    }

    TempHome home;
    ScopedVariable dataDirs{"XDG_DATA_DIRS", home.file("system")};
    ScopedVariable configDirs{"XDG_CONFIG_DIRS", home.file("etc")};
    RecordingPrompts prompts;
    std::unique_ptr<CKestrovaApp> app;
};

TEST_F(BrowserPreview, BrowsersAreDiscoveredOnceAndTheListIsKeptInTheSettings) {
    install("alpha", "Alpha");
    install("beta", "Beta", true);
    start();
    EXPECT_EQ(app->browserList().names, QStringList({"Beta", "Alpha"}));
    EXPECT_EQ(app->browserList().primary, 0);
    EXPECT_EQ(app->browserList().secondary, 1);
    EXPECT_EQ(app->settings().selectedButtonBrowser.value(), "beta");

    // The renamed entry and swapped roles differ from any discovery result. Reading them back
    // after a restart therefore proves that the stored list was used.
    BrowserList edited = app->browserList();
    edited.names[1] = "Alpha renamed";
    std::swap(edited.primary, edited.secondary);
    app->browserList() = edited;
    ASSERT_TRUE(app->SaveSettings());
    const auto stored = RegistryHive::instance().readBinary(sectionPath(kSettingsSection), "Browser list");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, BrowserListBytes(edited));

    app.reset();
    start();
    EXPECT_EQ(app->browserList(), edited) << "a stored list is not discovered again";

    // Removing every browser stores an empty value; the next start discovers again.
    app->browserList() = BrowserList();
    ASSERT_TRUE(app->SaveSettings());
    EXPECT_EQ(RegistryHive::instance().readBinary(sectionPath(kSettingsSection), "Browser list"), QByteArray());
    app.reset();
    start();
    EXPECT_EQ(app->browserList().names, QStringList({"Beta", "Alpha"}));
}

TEST_F(BrowserPreview, AForgedStoredListIsDroppedAndTheBrowsersDiscovered) {
    install("alpha", "Alpha");
    QByteArray forged(12, '\0');
    forged[0] = 100;  // a hundred browsers in twelve bytes
    ASSERT_TRUE(RegistryHive::instance().writeBinary(sectionPath(kSettingsSection), "Browser list", forged));
    // The forged count is rejected, so starting falls back to discovery and finds Alpha.
    start();
    EXPECT_EQ(app->browserList().names, QStringList{"Alpha"});
}

TEST_F(BrowserPreview, ChoosingTheThirdBrowserMakesItTheButtonsBrowser) {
    install("alpha", "Alpha", true);
    install("beta", "Beta");
    install("gamma", "Gamma");
    start();
    CBrowserBar* bar = app->browserBar();
    QToolBar* tools = app->mainWindow()->standardBar();
    // Where the browser button sits among the toolbar's actions. The action just before it stays
    // Design's, both before and after the button changes browser.
    const auto buttonPlace = [&] { return tools->actions().indexOf(bar->button()); };
    ASSERT_GT(buttonPlace(), 0);
    EXPECT_EQ(tools->actions()[buttonPlace() - 1]->data().toInt(), int(Cmd::ViewDesign));
    EXPECT_EQ(bar->button()->toolTip(), "Alpha");

    bar->FillPreviewMenu();
    // The primary browser carries F12 and the secondary carries Ctrl+F12. Further browsers have no
    // key, and the list ends with a separator and the edit command.
    EXPECT_EQ(texts(bar->previewMenu()), QStringList({"Alpha\tF12", "Beta\tCtrl+F12", "Gamma", "-", "&Edit Browser List"}));
    EXPECT_FALSE(bar->previewMenu()->actions().first()->isEnabled()) << "no page is open";

    ASSERT_TRUE(openPage("My Site/it's #1.html"));
    bar->FillPreviewMenu();
    ASSERT_TRUE(bar->previewMenu()->actions()[2]->isEnabled());
    // Both menus are popped up only for the screenshot and are hidden again before the item is
    // triggered.
    app->mainWindow()->menuNamed("File")->popup({0, 0});
    bar->previewMenu()->popup({200, 200});
    EXPECT_TRUE(saveScreenshot(*bar->previewMenu(), "file-menu-preview-in-browser.png"));
    bar->previewMenu()->hide();
    app->mainWindow()->menuNamed("File")->hide();

    bar->previewMenu()->actions()[2]->trigger();
    // Gamma is the third item. The space, '#' and apostrophe in the page path show the encoding
    // that reaches the browser, and choosing it also makes gamma the button's browser.
    EXPECT_EQ(received("gamma"), QStringList{"file://" + home.file("My%20Site/it's%20%231.html")});
    EXPECT_EQ(app->settings().selectedButtonBrowser.value(), "gamma");
    EXPECT_EQ(bar->button()->toolTip(), "Gamma");
    EXPECT_EQ(bar->button()->statusTip(), "Gamma");
    EXPECT_EQ(tools->actions()[buttonPlace() - 1]->data().toInt(), int(Cmd::ViewDesign));
    bar->FillDropDown();
    // The drop-down holds only the two keyed entries, so Gamma is absent even after becoming the
    // button's browser.
    EXPECT_EQ(texts(bar->dropDown()), QStringList({"Alpha\tF12", "Beta\tCtrl+F12"}));
    EXPECT_EQ(app->pluginSession().PluginPageState, -1);
    EXPECT_TRUE(prompts.messages().isEmpty());

    // The button previews in its browser.
    QFile::remove(home.file("bin/gamma.args"));
    trigger(Cmd::PreviewButtonBrowser);
    EXPECT_FALSE(received("gamma").isEmpty());
}

TEST_F(BrowserPreview, F12DoesNothingWithoutAPrimaryBrowserOrWithoutAPage) {
    install("alpha", "Alpha", true);
    start();
    trigger(Cmd::PreviewPrimary);  // no page
    // The primary is cleared after the start and the page is opened afterwards, so only the
    // missing role stops F12.
    app->browserList().primary = -1;
    ASSERT_TRUE(openPage("page.html"));
    trigger(Cmd::PreviewPrimary);  // no primary browser
    trigger(Cmd::PreviewSecondary);  // no secondary either
    // A short wait is enough here, since nothing is expected to arrive.
    EXPECT_TRUE(received("alpha", 1500).isEmpty());
    EXPECT_TRUE(prompts.records().empty());
}

TEST_F(BrowserPreview, AnUnsavedPageMustBeSavedFirstAndABrowserThatCannotStartIsReported) {
    install("alpha", "Alpha", true);
    start();
    ASSERT_TRUE(app->docTemplate()->NewDocument());
    trigger(Cmd::PreviewPrimary);
    EXPECT_TRUE(prompts.records().empty()) << "F12 on a page with no file does nothing";
    // F12 stays silent on a page with no file, while a preview through the first browser's command
    // asks for a save.
    app->PreviewInBrowser(Cmd::PreviewBrowserFirst);
    EXPECT_EQ(prompts.messages(), QStringList{"Save the document first."});

    prompts.clear();
    // The application path now names a file that does not exist, so starting fails and the message
    // names that path.
    app->browserList().applications[0] = home.file("bin/removed");
    ASSERT_TRUE(openPage("page.html"));
    trigger(Cmd::PreviewPrimary);
    EXPECT_EQ(prompts.messages(), QStringList{"The browser " + home.file("bin/removed") + " could not be started."});
}

TEST_F(BrowserPreview, APageOfALocalFolderSiteIsSyncedAndFirefoxGetsItsTestingServerAddress) {
    install("firefox", "Firefox", true);
    start();
    CZDKSiteItem site("Shop", home.file("Site"));
    site.accessKind = SiteAccessLocal;
    site.testServerFolder = home.file("Server");
    site.useUrlPrefix = 1;
    site.urlPrefix = "http://localhost/shop/";
    ASSERT_TRUE(app->sites().AddSite(site));
    ASSERT_TRUE(app->SetSiteName("Shop"));
    writeFile(home.file("Site/style.css"), "body{}");
    ASSERT_TRUE(openPage("Site/page.html"));

    trigger(Cmd::PreviewPrimary);
    EXPECT_EQ(received("firefox"), QStringList({"-url", "localhost/shop/page.html"}));
    EXPECT_EQ(readFile(home.file("Server/page.html")), "<html><body>page</body></html>");
    EXPECT_EQ(readFile(home.file("Server/style.css")), "body{}");
}

// The address a local web server over the FTP root answers with its status.
int httpStatus(const QString& address) {
    QProcess get;
    get.start("python3", {"-c", "import sys, urllib.request\nprint(urllib.request.urlopen(sys.argv[1]).status)", address});
    // Python prints the status. An HTTP error or a failed request prints no number, which becomes
    // 0, and so does not finishing within ten seconds.
    return get.waitForFinished(10000) ? get.readAllStandardOutput().trimmed().toInt() : 0;
}

TEST_F(BrowserPreview, APageOfAnFtpSiteIsUploadedAndItsAddressAnswers) {
    TestFtpServer server;
    ASSERT_TRUE(server.started());
    QDir().mkpath(server.root() + "www");
    QProcess web;
    // Python's web server serves the FTP root on a free port. "-u" makes its first line, which
    // names the port, arrive without buffering.
    web.start("python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", server.root()});
    ASSERT_TRUE(waitUntil([&] { return web.canReadLine(); }));
    const QString port = QRegularExpression("port (\\d+)").match(QString::fromUtf8(web.readLine())).captured(1);
    ASSERT_FALSE(port.isEmpty());

    install("alpha", "Alpha", true);
    start();
    // The site's URL is this web server, so a 200 at the preview address shows that the upload
    // landed where that address points.
    ASSERT_TRUE(app->sites().AddSite(ftpSiteOf(server, "Remote", home.file("Site"), "http://127.0.0.1:" + port)));
    ASSERT_TRUE(app->SetSiteName("Remote"));
    ASSERT_TRUE(openPage("Site/menu/page.html"));

    trigger(Cmd::PreviewPrimary);
    const QString address = "http://127.0.0.1:" + port + "/www/menu/page.html";
    EXPECT_EQ(received("alpha"), QStringList{address});
    EXPECT_EQ(httpStatus(address), 200);
    // The web server is stopped and waited for before the fixture's temporary home goes away.
    web.kill();
    web.waitForFinished();
}

}  // namespace

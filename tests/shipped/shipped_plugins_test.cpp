// Both shipped plug-ins in the real studio, from an empty home: installed on
// the first run from the packages the build puts beside the executable, then
// driven through their buttons and panes as a user would.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "platform/environment.h"
#include "plugins/plugin_item.h"
#include "sites/site_item.h"
#include "support/recording_prompts.h"
#include "support/screenshot.h"
#include "support/temp_home.h"
#include "ui/main_frame.h"
#include "views/child_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"

namespace {

// Sends press and release synchronously to `target`. `text` carries the typed character when the
// key code alone does not.
void key(QWidget* target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, code, modifiers, text);
    QKeyEvent up(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

// Replaces a field's text by typing, so the field reports a user's edit.
void type(QLineEdit* field, const QString& text) {
    // Ctrl+A selects the whole field and Backspace deletes the selection, so any earlier text is
    // gone before the new text is typed.
    key(field, Qt::Key_A, Qt::ControlModifier);
    key(field, Qt::Key_Backspace);
    // Each character goes in as a key event with code 0 and the character as its text.
    for (const QChar c : text) key(field, 0, Qt::NoModifier, c);
}

void caretAt(CChildFrame* page, qsizetype position) {
    // Moves the editor caret. The plug-ins insert at the selection, so this decides where their
    // markup lands.
    page->view()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(position));
}

// The web view the design engine made in `container`, if any.
QWidget* webViewIn(QWidget* container) {
    // Matches by class name through the meta-object. The search is recursive, and the first match
    // in findChildren order wins.
    for (QWidget* widget : container->findChildren<QWidget*>())
        if (qstrcmp(widget->metaObject()->className(), "QWebEngineView") == 0) return widget;
    return nullptr;
}

bool becomesTrue(const std::function<bool()>& condition) {
    // Polls at most 200 times with 50 ms waits, about 10 s in all, and runs the event loop in
    // between so asynchronous work such as the design engine's can finish. The condition is
    // evaluated once more for the result.
    for (int attempt = 0; attempt < 200 && !condition(); ++attempt) {
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return condition();
}

// For `make screenshots`: the design view shows an edit once its refresh
// delay (2 s) has passed.
void saveScreenshotOnceRefreshed(QWidget& window, const QString& name) {
    // Without the variable it returns at once, so ordinary runs skip the 3 s wait.
    if (qEnvironmentVariableIsEmpty("QUORVANE_SCREENSHOT_DIR")) return;
    QEventLoop pause;
    QTimer::singleShot(3000, &pause, &QEventLoop::quit);
    pause.exec();
    EXPECT_TRUE(saveScreenshot(window, name));
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, which fails the content checks that follow.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the real application over a temporary home holding one site, "Shop", whose folder has a
// products subfolder.
class ShippedPlugins : public ::testing::Test {
protected:
    void SetUp() override {
        // The program folder must be overridden before InitInstance, so that start-up finds the
        // plug-in packages in the build's binary folder; TearDown resets it after ExitInstance.
        Environment::overrideProgramFolder(QStringLiteral(QUORVANE_BIN_DIR));
        ASSERT_TRUE(app.InitInstance());
        frame = app.mainWindow();
        QDir().mkpath(home.file("site/products"));
        ASSERT_TRUE(app.sites().AddSite(CZDKSiteItem(QStringLiteral("Shop"), home.file("site/"))));
    }
    void TearDown() override {
        app.ExitInstance();
        Environment::overrideProgramFolder({});
    }

    // Triggers the first plug-in bar action whose text matches. FAIL in a void helper records the
    // failure and returns; it does not stop the calling test.
    void press(const QString& plugin) {
        for (QAction* action : frame->pluginsBar()->actions())
            if (action->text() == plugin) return action->trigger();
        FAIL() << "no button " << plugin.toStdString();
    }
    CChildFrame* open(const QString& path) {
        CZDKMultiDocTemplate* pages = app.docTemplate();
        // Returns the active page window after a successful open, or nullptr when the document
        // does not open.
        return pages->OpenDocumentFile(path) ? pages->ActivePageWindow() : nullptr;
    }
    template <typename Widget>
    Widget* inPane(int pane, const QString& text = {}) {
        for (Widget* widget : frame->pluginPane(pane)->findChildren<Widget*>())
            if constexpr (std::is_same_v<Widget, QPushButton>) {
                if (widget->text() == text) return widget;
            } else if (text.isEmpty() || widget->accessibleName() == text) {
                return widget;
            }
        return nullptr;
    }
    void settingsField(const char* name, const char* text) {
        type(inPane<QLineEdit>(1, QString::fromUtf8(name)), QString::fromUtf8(text));
    }
    // Walks the tree depth first and prefixes any item that has a parent with two spaces, giving
    // {"Home", "Products", "  Lamps"} for one nested item.
    QStringList treeItems() {
        QStringList names;
        auto* tree = inPane<QTreeWidget>(0);
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            names << QString((*it)->parent() ? "  " : "") + (*it)->text(0);
        return names;
    }

    // Members are built in declaration order, so the temporary home and prompts exist before the
    // application and outlive it.
    TempHome home;
    RecordingPrompts prompts;
    CKestrovaApp app;
    CMainFrame* frame = nullptr;
};

// A failing ASSERT here ends only this helper; the test goes on with a file that is missing or
// short.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace

TEST_F(ShippedPlugins, BuildAMenuInAWindows1252PageThenLoadItBackAndUpdateIt) {
    QStringList buttons;
    // Separators are skipped, so only the plug-in buttons and "Manage Plugins..." are compared.
    for (QAction* action : frame->pluginsBar()->actions())
        if (!action->isSeparator()) buttons << action->text();
    EXPECT_EQ(buttons, (QStringList{"Zondrivet Menu Builder", "Zondrivet Site Map", "Manage Plugins..."}));

    const QString path = home.file("site/index.html");
    // The bytes \xe9 and \xfc are é and ü in windows-1252, which lets the later checks see whether
    // the file keeps that encoding.
    write(path, "<html><head><meta charset=\"windows-1252\"><title>Caf\xe9</title></head>\n"
                "<body>\n<p>Men\xfc</p>\n</body></html>\n");
    CChildFrame* page = open(path);
    ASSERT_TRUE(page);
    // With the caret before "<p>", the menu has to land there, which the check on the saved file
    // confirms.
    caretAt(page, page->document()->GetEditorText().indexOf("<p>"));

    press(QStringLiteral("Zondrivet Menu Builder"));
    auto* tree = inPane<QTreeWidget>(0);
    ASSERT_TRUE(tree);
    EXPECT_EQ(treeItems(), QStringList{"Home"});
    // Insert adds a new item, and Alt+Right makes the selected Lamps a child of the item above it,
    // Products.
    key(tree, Qt::Key_Insert);
    type(inPane<QLineEdit>(0, "Text"), QStringLiteral("Products"));
    type(inPane<QLineEdit>(0, "Link"), QStringLiteral("products/index.html"));
    key(tree, Qt::Key_Insert);
    type(inPane<QLineEdit>(0, "Text"), QStringLiteral("Lamps"));
    type(inPane<QLineEdit>(0, "Link"), QStringLiteral("products/lamps.html"));
    key(tree, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(treeItems(), (QStringList{"Home", "Products", "  Lamps"}));
    // The preview is drawn by the design engine, as the page will be.
    QWidget* preview = webViewIn(page->menuPreviewPage());
    ASSERT_TRUE(preview);
    settingsField("Menu name", "Top menu");
    // The preview page's title follows the menu name, and the engine updates it asynchronously, so
    // the test polls.
    EXPECT_TRUE(becomesTrue([preview] { return preview->property("title").toString() == "Top menu"; }));
    settingsField("Menu name", "Main menu");
    // Each colour shows its contrast as it is typed.
    settingsField("Hover colour", "#787878");
    // With "#787878" the label must report a 4.8:1 ratio that meets the requirement.
    EXPECT_TRUE(inPane<QLabel>(1, "Hover colour contrast")->text().startsWith("Text and focus ring 4.8:1, meets"));
    settingsField("Hover colour", "#2f5d8a");
    // Only for screenshots: the preview tab is shown for the picture, then the first tab is shown
    // again.
    if (auto* tabs = page->findChild<QTabWidget*>("SubViewTab");
        tabs && !qEnvironmentVariableIsEmpty("QUORVANE_SCREENSHOT_DIR")) {
        tabs->setCurrentWidget(page->menuPreviewPage());
        saveScreenshotOnceRefreshed(*frame, "menu_builder_preview.png");
        tabs->setCurrentIndex(0);
    }
    inPane<QPushButton>(1, "Insert")->click();
    ASSERT_TRUE(page->document()->OnSaveDocument(path));
    saveScreenshotOnceRefreshed(*frame, "menu_builder_design_view.png");

    QByteArray saved = fileBytes(path);
    // The raw byte \xe9 shows the page was saved in windows-1252 and not converted to UTF-8.
    EXPECT_TRUE(saved.contains("<title>Caf\xe9</title>"));  // still windows-1252
    EXPECT_EQ(saved.count("<nav "), 1);
    EXPECT_TRUE(saved.contains("<a href=\"index.html\" aria-current=\"page\">Home</a>"));
    EXPECT_LT(saved.indexOf("<style>"), saved.indexOf("</head>"));
    EXPECT_LT(saved.indexOf("<nav "), saved.indexOf("<p>Men\xfc</p>"));

    page->close();
    page = open(path);
    ASSERT_TRUE(page);
    press(QStringLiteral("Zondrivet Menu Builder"));
    ASSERT_EQ(treeItems(), (QStringList{"Home", "Products", "  Lamps"}));
    ASSERT_TRUE(inPane<QPushButton>(1, "Update"));
    tree = inPane<QTreeWidget>(0);
    // topLevelItem(1) is Products, so its first child is Lamps.
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    type(inPane<QLineEdit>(0, "Text"), QStringLiteral("L\u00e4mps"));
    // A sync that finds the same page and menu (after a save or a preview) keeps the edit.
    IPluginNotify* sink = app.pluginSession().PluginNotifySink;
    ASSERT_TRUE(sink);
    sink->vtbl->OnPageSync(sink);
    EXPECT_EQ(treeItems(), (QStringList{"Home", "Products", "  L\u00e4mps"}));
    const QByteArray beforeUpdate = page->document()->GetEditorText();
    inPane<QPushButton>(1, "Update")->click();
    ASSERT_TRUE(page->document()->OnSaveDocument(path));

    saved = fileBytes(path);
    // Each marker occurs exactly once, so Update replaced the old menu and its style instead of
    // adding a second copy.
    for (const char* once : {"<nav ", "<style>", "ZDMenu begin", "ZDMenu style begin"})
        EXPECT_EQ(saved.count(once), 1) << once;
    // ä is stored as the windows-1252 byte \xe4, so the updated menu was written back in the
    // page's encoding.
    EXPECT_TRUE(saved.contains(">L\xe4mps</a>"));
    EXPECT_FALSE(saved.contains(">Lamps</a>"));

    // A single undo brings back the text from before Update, so the update was one undoable step.
    page->view()->undo();
    EXPECT_EQ(page->document()->GetEditorText(), beforeUpdate);
    // The panes follow the page back: the undone edit is gone from them too.
    EXPECT_TRUE(becomesTrue([this] { return treeItems() == QStringList{"Home", "Products", "  Lamps"}; }));
    EXPECT_TRUE(inPane<QPushButton>(1, "Update"));
}

TEST_F(ShippedPlugins, SiteMapListsTheSitesPagesAndReplacesItsListOnTheNextRun) {
    write(home.file("site/index.html"), "<html><head><title>Home</title></head><body>\n<p>Pages:</p>\n</body></html>");
    write(home.file("site/about.html"), "<title>About us</title>");
    write(home.file("site/products/lamps.html"), "<title>Lamps</title>");
    CChildFrame* page = open(home.file("site/index.html"));
    ASSERT_TRUE(page);
    // The caret before "</body>" is where the first list must go.
    caretAt(page, page->document()->GetEditorText().indexOf("</body>"));

    press(QStringLiteral("Zondrivet Site Map"));
    // products has no index page, so it shows up as a plain "products" label with its pages nested
    // under it.
    const QByteArray list = "<!-- ZDSiteMap begin -->\n<nav class=\"site-map\" aria-label=\"Site map\">\n<ul>\n"
                            "<li><a href=\"index.html\">Home</a></li>\n"
                            "<li><a href=\"about.html\">About us</a></li>\n"
                            "<li>products\n<ul>\n<li><a href=\"products/lamps.html\">Lamps</a></li>\n</ul>\n</li>\n"
                            "</ul>\n</nav>\n<!-- ZDSiteMap end -->";
    EXPECT_EQ(page->document()->GetEditorText(),
              "<html><head><title>Home</title></head><body>\n<p>Pages:</p>\n" + list + "</body></html>");
    // The Site Map module is unloaded again once it has run.
    EXPECT_EQ(app.pluginSession().LoadedPluginModule, nullptr);  // not resident

    write(home.file("site/contact.html"), "<title>Contact</title>");
    // The caret is at the start this time, yet the list is replaced where it already stands: an
    // existing region takes precedence over the caret.
    caretAt(page, 0);
    press(QStringLiteral("Zondrivet Site Map"));
    const QByteArray text = page->document()->GetEditorText();
    EXPECT_EQ(text.count("ZDSiteMap begin"), 1);
    EXPECT_TRUE(text.contains("<li><a href=\"contact.html\">Contact</a></li>\n"));
    EXPECT_TRUE(text.startsWith("<html><head><title>Home</title></head><body>\n<p>Pages:</p>\n<!-- ZDSiteMap begin"));
}

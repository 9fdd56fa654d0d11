/*
 * Tests DesignEngineBinding against the engine library at kEnginePath. Cases cover failed loads,
 * after which every call answers zero, and the root-with-sandbox refusal with the notice the
 * preview then shows. Others render a page whose image is found through its base element, check
 * HTML edited in the design view coming back, and check cleanup of the engine's private page
 * folders. RecordingCallbacks stands in for the application's callbacks and keeps only what
 * SetPageHtml hands back. The page-window tests load the engine into the application and check the
 * drawn design view, and that design edits of pages in several charsets return to the editor and
 * save in the page's own encoding.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <sys/file.h>
#include <unistd.h>

#include "document/page_fixture.h"
#include "design_engine.h"
#include "ui/main_frame.h"
#include "platform/charsets.h"
#include "views/callback_manager.h"
#include "views/child_frame.h"
#include "views/design_engine_binding.h"
#include "views/fake_toolbar_view.h"
#include "views/preview_container.h"
#include "support/screenshot.h"

namespace {

// Records the HTML the engine hands back; every other slot does nothing.
struct RecordingCallbacks : CCallbacks {
    QByteArray html;
    // Counts SetPageHtml calls, so a wait can tell that a hand-back happened.
    int handedBack = 0;
    CCallbacksVtbl table{};

    RecordingCallbacks() {
        // A lambda without captures converts to the slot's function pointer. The engine passes
        // back the object given to Load, so self can be cast back to RecordingCallbacks.
        table.SetPageHtml = [](CCallbacks* self, const char* text) {
            auto* me = static_cast<RecordingCallbacks*>(self);
            me->html = text;
            ++me->handedBack;
        };
        // vtbl is pointed at the table only after its slot is filled in.
        vtbl = &table;
    }
};

// Polls every 50 ms while processing events so the engine can progress, and answers done() once
// more after the deadline.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(50);
    return done();
}

// Samples every second pixel in each direction. A pixel with red above 200 and green and blue
// below 60 counts, so the colour need not be exactly pure red.
bool holdsRed(const QImage& image) {
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) return true;
        }
    return false;
}

}  // namespace

const QString kEnginePath = QStringLiteral(QUORVANE_BIN_DIR "/") + kDesignEngineFile;

TEST(DesignEngine, LoadFailsQuietlyAndEveryCallThenAnswersZero) {
    DesignEngineBinding binding;
    // An empty path and a missing file both fail; with no engine each call then answers 0.
    EXPECT_FALSE(binding.Load("", nullptr));
    EXPECT_FALSE(binding.Load("/nowhere/" + kDesignEngineFile, nullptr));
    EXPECT_FALSE(binding.hasEngine());
    QWidget window;
    EXPECT_EQ(binding.SetOutWindow(&window), 0);
    EXPECT_EQ(binding.Navigate("<p>x</p>"), 0);
    EXPECT_EQ(binding.IsEngineBusy(), 0);
    EXPECT_EQ(binding.SetEditMode(1), 0);

    // The real library loads but does not initialize without callbacks. hasEngine is then true and
    // isLoaded false, and Activate's 1 comes from the library.
    EXPECT_FALSE(binding.Load(kEnginePath, nullptr)) << "Initialize refuses without callbacks";
    EXPECT_TRUE(binding.hasEngine()) << "the library stays and its calls still reach it";
    EXPECT_FALSE(binding.isLoaded());
    EXPECT_EQ(binding.Activate(1, nullptr, 0), 1);
    binding.Unload();
}

// QtWebEngine ends the process when it starts as root with its sandbox on.
TEST(DesignEngine, AsRootWithTheSandboxOnTheEngineIsNotLoadedAndTheViewSaysWhy) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    // The variable is saved and unset only for Load, then put back only if it was set; isNull
    // tells an unset variable from one set to empty.
    const QByteArray sandboxOff = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    DesignEngineBinding binding;
    RecordingCallbacks callbacks;
    const bool loaded = binding.Load(kEnginePath, &callbacks);
    if (!sandboxOff.isNull()) qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandboxOff);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(binding.hasEngine());
    EXPECT_TRUE(binding.failure().contains("QTWEBENGINE_DISABLE_SANDBOX")) << binding.failure().toStdString();

    // CreatePages(0) builds the browser area, which shows binding.failure() as its notice in place
    // of the page.
    CZDPreviewContainer preview(binding);
    preview.CreatePages(0);
    preview.ShowPreviewText("<p>page</p>", false);
    EXPECT_EQ(static_cast<CZDPreviewHTML*>(preview.GetBrowserAreaWindow())->Notice(), binding.failure());
}

TEST(DesignEngine, RendersARelativeImageAndHandsBackEditedHtml) {
    RecordingCallbacks callbacks;
    DesignEngineBinding engine;
    ASSERT_TRUE(engine.Load(kEnginePath, &callbacks));

    QTemporaryDir site;
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(site.filePath("pic.png")));
    // The base URL ends in a slash so that pic.png resolves inside the site folder.
    const QByteArray base = QUrl::fromLocalFile(site.path() + '/').toEncoded();
    // Larger than a data URL may be, so the engine must not depend on one.
    const QByteArray padding = "<!--" + QByteArray(3 * 1024 * 1024, 'x') + "-->";
    const QByteArray page = "<html><head><base href=\"" + base +
                            "\">\r\n<title>t</title></head><body><p id=p>Hello</p>"
                            "<img src=\"pic.png\" width=40 height=40>" + padding + "</body></html>";

    QWidget out;
    out.resize(400, 300);
    out.show();
    engine.SetOutWindow(&out);
    engine.Navigate(page);
    // The engine must finish loading before the output is searched for the red image.
    ASSERT_TRUE(waitFor([&] { return !engine.IsEngineBusy(); }));
    EXPECT_TRUE(waitFor([&] { return holdsRed(out.grab().toImage()); }))
        << "the image found through the base element is drawn";

    engine.SetEditMode(1);
    ASSERT_TRUE(waitFor([&] { return !engine.IsEngineBusy(); })) << "the page takes the edit mode";
    QWidget* view = out.findChild<QWidget*>(QStringLiteral("DesignEngineView"));
    ASSERT_TRUE(view);
    // Clicks and keys go to the view's focus proxy when it has one, else to the view itself.
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    input->setFocus();
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClicks(input, "XYZ");
    ASSERT_TRUE(waitFor([&] { return callbacks.handedBack > 0 && callbacks.html.contains("XYZ"); }))
        << callbacks.html.constData();
    EXPECT_FALSE(callbacks.html.contains("<base")) << "the preview's base element is not handed back";
    // The page's own title "t" names the view's document and appears once in the HTML handed back.
    EXPECT_EQ(view->property("title").toString(), "t") << "a page's own title names its document";
    EXPECT_EQ(callbacks.html.count("<title"), 1);

    engine.SetEditMode(0);
    engine.Unload();
}

// The pages the engine shows are copies in a private folder: they go at exit,
// and those of processes that ended without exiting go at the next start.
TEST(DesignEngine, ItsPageFolderGoesAtExitAndThoseOfEndedProcessesAtTheNextStart) {
    if (qEnvironmentVariableIsSet("QUORVANE_ENGINE_CHILD")) GTEST_SKIP() << "runs in the parent";
    QTemporaryDir temp;
    const QString program = QCoreApplication::applicationName();
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    // stale names the pid of a process that has just finished, so its folder must go. Folder names
    // are the program name, a pid and a suffix.
    const QString stale = temp.filePath(program + '-' + QString::number(endedPid) + "-AbCdEf");
    const QString older = temp.filePath(program + "-AbCdEf");  // no process named: left alone
    // pid 1 runs as long as the machine does: the free lock shows the owner is gone.
    const QString reused = temp.filePath(program + "-1-GhIjKl");
    // running's lock file is held by this test with flock, so its folder stays though it names pid
    // 1 as reused does.
    const QString running = temp.filePath(program + "-1-MnOpQr");
    for (const QString& folder : {stale, older, reused, running}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile page(folder + "/page-1.html");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    }
    QFile reusedLock(reused + "/.owner");
    ASSERT_TRUE(reusedLock.open(QIODevice::WriteOnly));
    QFile runningLock(running + "/.owner");
    ASSERT_TRUE(runningLock.open(QIODevice::WriteOnly));
    ASSERT_EQ(::flock(runningLock.handle(), LOCK_EX | LOCK_NB), 0);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR sends the child's temporary folders into temp. The child runs the render test in its
    // own process and exits normally, which removes its own folder.
    environment.insert("TMPDIR", temp.path());
    environment.insert("QUORVANE_ENGINE_CHILD", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=DesignEngine.RendersARelativeImageAndHandsBackEditedHtml"});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    // Only the locked folder and the one without a pid remain; the ended process's, the free-lock
    // one and the child's own are gone.
    const QStringList left = QDir(temp.path()).entryList({program + "-*"}, QDir::Dirs);
    EXPECT_EQ(left, (QStringList{program + "-1-MnOpQr", program + "-AbCdEf"}));
}

namespace {

class PageWindowWithEngine : public PageFixture {};

}  // namespace

// Saves build/page_window_design.png: a page's code above its rendered design view.
TEST_F(PageWindowWithEngine, ShowsTheCodeAboveTheRenderedPage) {
    CCallbacksVtbl noSlots{};
    // An empty slot table, since this test only needs the page drawn.
    CCallbacks callbacks{&noSlots};
    DesignEngineBinding& engine = app().designEngine();
    ASSERT_TRUE(engine.Load(kEnginePath, &callbacks));
    app().mainWindow()->resize(1000, 700);
    CKestrovaDoc* doc = openPage(
        "<html><head><title>Menu</title></head><body style=\"background:#fff\">"
        "<h1 style=\"color:#c00000\">Studio menu</h1>"
        "<ul><li><a href=\"#\">Home</a></li><li><a href=\"#\">About</a></li></ul>"
        "<div style=\"background:#ff0000;width:120px;height:60px\"></div></body></html>");
    ASSERT_NE(doc, nullptr);
    CChildFrame* page = app().docTemplate()->ActivePageWindow();
    QWidget* area = page->previewContainer()->GetBrowserAreaWindow();
    ASSERT_TRUE(waitFor([&] { return !engine.IsEngineBusy(); }));
    // Red comes from the styled div, so finding it in the browser area shows the page was drawn
    // there.
    EXPECT_TRUE(waitFor([&] { return holdsRed(area->grab().toImage()); }))
        << "the page is drawn in the Page View's browser area";
    EXPECT_TRUE(saveScreenshot(*page, "page_window_design.png"));
    engine.Unload();
}

// A page declared in another charset is shown from the editor's text, and a
// design edit brings it back so that saving writes the page's own encoding.
TEST_F(PageWindowWithEngine, DesignEditsKeepThePagesCharset) {
    DesignEngineBinding& engine = app().designEngine();
    // The application's own callbacks are used here, so SetPageHtml writes the edited page into
    // the editor.
    ASSERT_TRUE(engine.Load(kEnginePath, app().engineCallbacks()));
    const struct {
        const char* charset;
        uint32_t codePage;
        const char* text;
    } cases[] = {
        {"iso-8859-1", 28591, "Caf\xC3\xA9 cr\xC3\xA8me"},
        {"windows-1251", 1251, "\xD0\x9C\xD0\xB5\xD0\xBD\xD1\x8E"},
        {"big5", 950, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"shift_jis", 932, "\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    for (const auto& c : cases) {
        // The UTF-8 sample is turned into the charset's bytes, and the page declares that charset
        // in its meta element.
        const QByteArray text = Charsets::fromUtf8(c.codePage, c.text);
        CKestrovaDoc* doc = openPage("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                     "charset=" + QByteArray(c.charset) + "\"></head><body><p>" + text +
                                         "</p></body></html>",
                                     QStringLiteral("%1.html").arg(c.charset));
        ASSERT_NE(doc, nullptr);
        QWidget* area = pages().ActivePageWindow()->previewContainer()->GetBrowserAreaWindow();
        // Waits both for the engine and for its view to be created inside the area.
        ASSERT_TRUE(waitFor([&] { return !engine.IsEngineBusy() && area->findChild<QWidget*>(QStringLiteral("DesignEngineView")); }));
        app().DesignEditMode = 1;
        engine.SetEditMode(1);
        ASSERT_TRUE(waitFor([&] { return !engine.IsEngineBusy(); }));
        QWidget* view = area->findChild<QWidget*>(QStringLiteral("DesignEngineView"));
        QWidget* input = view->focusProxy() ? view->focusProxy() : view;
        input->setFocus();
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(5, 5));
        // Ctrl+End moves to the document's end, so the typed Z lands after the sample text.
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(input, "Z");
        ASSERT_TRUE(waitFor([&] { return doc->GetEditorText().contains("Z"); })) << c.charset;
        // The page has no title: the preview's document is named after the page's file.
        EXPECT_EQ(view->property("title").toString(), QStringLiteral("%1.html").arg(c.charset));
        EXPECT_FALSE(doc->GetEditorText().contains("<title")) << "the preview's name stays out of the page";
        // The editor holds the sample as UTF-8, while the saved file must hold the charset's own
        // bytes.
        EXPECT_TRUE(doc->GetEditorText().contains(c.text)) << c.charset << ": " << doc->GetEditorText().constData();
        ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
        EXPECT_TRUE(readFile(doc->GetPathName()).contains(text)) << c.charset;
        // Edit mode is switched off and the window closed, so each case starts from a fresh page
        // window.
        app().DesignEditMode = 0;
        engine.SetEditMode(0);
        ASSERT_TRUE(waitFor([&] { return !engine.IsEngineBusy(); }));
        pages().ActivePageWindow()->close();
    }
    engine.Unload();
}

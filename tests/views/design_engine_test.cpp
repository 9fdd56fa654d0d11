#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "document/page_fixture.h"
#include "design_engine.h"
#include "ui/main_frame.h"
#include "views/child_frame.h"
#include "views/design_engine_binding.h"
#include "views/preview_container.h"
#include "support/screenshot.h"

namespace {

// Records the HTML the engine hands back; every other slot does nothing.
struct RecordingCallbacks : CCallbacks {
    QByteArray html;
    int handedBack = 0;
    CCallbacksVtbl table{};

    RecordingCallbacks() {
        table.SetPageHtml = [](CCallbacks* self, const char* text) {
            auto* me = static_cast<RecordingCallbacks*>(self);
            me->html = text;
            ++me->handedBack;
        };
        vtbl = &table;
    }
};

bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(50);
    return done();
}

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
    DesignEngineBinding& binding = DesignEngineBinding::instance();
    EXPECT_FALSE(binding.Load("", nullptr));
    EXPECT_FALSE(binding.Load("/nowhere/" + kDesignEngineFile, nullptr));
    EXPECT_FALSE(binding.hasEngine());
    QWidget window;
    EXPECT_EQ(binding.SetOutWindow(&window), 0);
    EXPECT_EQ(binding.Navigate("<p>x</p>"), 0);
    EXPECT_EQ(binding.IsEngineBusy(), 0);
    EXPECT_EQ(binding.SetEditMode(1), 0);

    EXPECT_FALSE(binding.Load(kEnginePath, nullptr)) << "Initialize refuses without callbacks";
    EXPECT_TRUE(binding.hasEngine()) << "the library stays and its calls still reach it";
    EXPECT_FALSE(binding.isLoaded());
    EXPECT_EQ(binding.Activate(1, nullptr, 0), 1);
    DesignEngineBinding::Unload();
}

TEST(DesignEngine, RendersARelativeImageAndHandsBackEditedHtml) {
    RecordingCallbacks callbacks;
    DesignEngineBinding& engine = DesignEngineBinding::instance();
    ASSERT_TRUE(engine.Load(kEnginePath, &callbacks));

    QTemporaryDir site;
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(site.filePath("pic.png")));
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
    ASSERT_TRUE(waitFor([&] { return !engine.IsEngineBusy(); }));
    EXPECT_TRUE(waitFor([&] { return holdsRed(out.grab().toImage()); }))
        << "the image found through the base element is drawn";

    engine.SetEditMode(1);
    ASSERT_TRUE(waitFor([&] { return !engine.IsEngineBusy(); })) << "the page takes the edit mode";
    QWidget* view = out.findChild<QWidget*>(QStringLiteral("DesignEngineView"));
    ASSERT_TRUE(view);
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    input->setFocus();
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClicks(input, "XYZ");
    ASSERT_TRUE(waitFor([&] { return callbacks.handedBack > 0 && callbacks.html.contains("XYZ"); }))
        << callbacks.html.constData();
    EXPECT_FALSE(callbacks.html.contains("<base")) << "the preview's base element is not handed back";

    engine.SetEditMode(0);
    DesignEngineBinding::Unload();
}

namespace {

class PageWindowWithEngine : public PageFixture {};

}  // namespace

// Saves build/page_window_design.png: a page's code above its rendered design view.
TEST_F(PageWindowWithEngine, ShowsTheCodeAboveTheRenderedPage) {
    CCallbacksVtbl noSlots{};
    CCallbacks callbacks{&noSlots};
    DesignEngineBinding& engine = DesignEngineBinding::instance();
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
    EXPECT_TRUE(waitFor([&] { return holdsRed(area->grab().toImage()); }))
        << "the page is drawn in the Page View's browser area";
    EXPECT_TRUE(saveScreenshot(*page, "page_window_design.png"));
    DesignEngineBinding::Unload();
}

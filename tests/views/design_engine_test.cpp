#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "quorvane_plugin.h"

namespace {

// The design engine library as the studio sees it: eight functions found by name.
struct EngineLibrary {
    QLibrary library{QStringLiteral(QUORVANE_BIN_DIR "/libdesignengine.so")};
    int (*initialize)(CCallbacks*) = nullptr;
    void (*setOutWindow)(void*) = nullptr;
    void (*navigate)(const char*) = nullptr;
    int (*isBusy)() = nullptr;
    void (*setEditMode)(int) = nullptr;

    bool load() {
        if (!library.load()) return false;
        initialize = reinterpret_cast<decltype(initialize)>(library.resolve("Initialize"));
        setOutWindow = reinterpret_cast<decltype(setOutWindow)>(library.resolve("SetOutWindow"));
        navigate = reinterpret_cast<decltype(navigate)>(library.resolve("Navigate"));
        isBusy = reinterpret_cast<decltype(isBusy)>(library.resolve("IsEngineBusy"));
        setEditMode = reinterpret_cast<decltype(setEditMode)>(library.resolve("SetEditMode"));
        for (const char* name : {"Activate", "GetDOMHTML", "GetEditMode"})
            if (!library.resolve(name)) return false;
        return initialize && setOutWindow && navigate && isBusy && setEditMode;
    }
};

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

TEST(DesignEngine, RendersARelativeImageAndHandsBackEditedHtml) {
    EngineLibrary engine;
    ASSERT_TRUE(engine.load()) << engine.library.errorString().toStdString();
    RecordingCallbacks callbacks;
    ASSERT_EQ(engine.initialize(&callbacks), 1);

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
    engine.setOutWindow(&out);
    engine.navigate(page.constData());
    ASSERT_TRUE(waitFor([&] { return !engine.isBusy(); }));
    EXPECT_TRUE(waitFor([&] { return holdsRed(out.grab().toImage()); }))
        << "the image found through the base element is drawn";

    engine.setEditMode(1);
    QWidget* view = out.findChild<QWidget*>(QStringLiteral("DesignEngineView"));
    ASSERT_TRUE(view);
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    input->setFocus();
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClicks(input, "XYZ");
    ASSERT_TRUE(waitFor([&] { return callbacks.handedBack > 0 && callbacks.html.contains("XYZ"); }))
        << callbacks.html.constData();
    EXPECT_FALSE(callbacks.html.contains("<base")) << "the preview's base element is not handed back";

    engine.setEditMode(0);
}

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "app/kestrova_app.h"
#include "platform/environment.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"
#include "ui/main_frame.h"
#include "views/child_frame.h"
#include "views/design_engine_binding.h"
#include "views/doc_template.h"
#include "views/preview_container.h"

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(50);
    return done();
}

// Counts the native windows a widget was given after the first.
class WindowRecreations : public QObject {
public:
    explicit WindowRecreations(QWidget* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange) ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A studio started as from the desktop: its program folder holds the design
// engine, and it opens one page with an image.
class StudioWithEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::link(QStringLiteral(QUORVANE_BIN_DIR "/") + kDesignEngineFile,
                                program_.filePath(kDesignEngineFile)));
        Environment::overrideProgramFolder(program_.path());
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(home_.file("pic.png")));
        QFile page(home_.file("page.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>t</title></head><body>"
                   "<img src=\"pic.png\" width=40 height=40></body></html>");
    }
    void TearDown() override { app_.reset(); }

    TempHome home_;
    RecordingPrompts prompts_;
    QTemporaryDir program_;
    std::unique_ptr<CKestrovaApp> app_;
};

// A view that draws through OpenGL needs an OpenGL window; one that joins a
// window already on screen makes the toolkit destroy that window and map a
// new one.
TEST_F(StudioWithEngine, TheMainWindowIsNotRecreatedWhenTheDesignViewJoinsIt) {
    app_ = std::make_unique<CKestrovaApp>();
    ASSERT_TRUE(app_->InitInstance({home_.file("page.html")}));
    QWidget* window = app_->mainWindow();
    ASSERT_TRUE(window->isVisible());
    const WId shownAs = window->winId();
    WindowRecreations recreations(window);
    DesignEngineBinding& engine = app_->designEngine();
    ASSERT_TRUE(waitFor([&] { return engine.isLoaded(); })) << "the engine loads once the window shows";

    QWidget* area = app_->docTemplate()->ActivePageWindow()->previewContainer()->GetBrowserAreaWindow();
    ASSERT_TRUE(waitFor([&] {
        auto* view = area->findChild<QWidget*>(QStringLiteral("DesignEngineView"));
        return view && view->focusProxy() && !engine.IsEngineBusy();
    })) << "the design view joins the page window and shows the page";
    QTest::qWait(200);  // a re-creation follows the view's arrival within the same few events

    EXPECT_EQ(recreations.count, 0);
    EXPECT_EQ(window->winId(), shownAs);
}

}  // namespace

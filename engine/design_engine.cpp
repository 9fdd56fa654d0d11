#include "design_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

#include "platform/owned_folder.h"

namespace {

// The page reports an edit by logging this token; the engine then reads the DOM.
const QString kEditedToken = QStringLiteral("zd-design-edited");
// Edits are handed back once typing pauses this long.
const int kEditSettleMs = 300;
// Marks the title the preview adds to a page without one, so it never goes back into the page.
const QString kPreviewTitleId = QStringLiteral("zd-preview-name");

QString pageFolderPrefix() {
    const QString program = QCoreApplication::applicationName();
    return program.isEmpty() ? QStringLiteral("quorvane") : program;
}

// The private folder the pages are shown from, "<temp>/<program>-<pid>-XXXXXX".
// It goes when the library is released at exit; folders that processes no
// longer running left behind (killed, crashed) go when the next one is made.
// The path of a page file in it; empty when there is no folder.
QString pageFilePath(int number) {
    static const std::unique_ptr<OwnedFolder> folder = [] {
        RemoveLeftOwnedFolders(QDir::tempPath(), pageFolderPrefix());
        return OwnedFolder::create(QDir::tempPath(), pageFolderPrefix());
    }();
    return folder ? folder->filePath(QStringLiteral("page-%1.html").arg(number)) : QString();
}

class EnginePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<void()> onEdited;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        if (message == kEditedToken && onEdited) onEdited();
    }
};

class Engine : public QObject {
public:
    Engine() {
        settle_.setSingleShot(true);
        settle_.setInterval(kEditSettleMs);
        connect(&settle_, &QTimer::timeout, this, [this] { handBackHtml(); });
    }

    CCallbacks* callbacks = nullptr;
    int editMode = 0;
    bool loading = false;
    QByteArray lastHtml;

    // The view joins the window once there is a page to show and the window
    // has been drawn: the browser engine starts off the path to the studio's
    // first window, and not at all for a design view nobody sees.
    void setOutWindow(QWidget* window) {
        if (outWindow_) outWindow_->removeEventFilter(this);
        outWindow_ = window;
        window->installEventFilter(this);
    }

    void navigate(const QByteArray& html) {
        if (!attached()) {
            pendingHtml_ = html;  // shown once the view is in its window
            if (outWindow_ && outWindow_->isVisible()) {
                if (view_)
                    attachView();
                else
                    outWindow_->update();  // the view joins once the window is drawn
            }
            return;
        }
        loading = true;
        baseHref_ = baseHrefOf(html);
        // A file rather than setHtml: no size limit, and the page has a file
        // origin, so the base element's file links load. The text is UTF-8
        // whatever charset the page declares; a leading byte-order mark
        // outranks that declaration in the browser.
        const QString path = pageFilePath(++pageNumber_);
        QFile file(path);
        const QByteArray bytes = "\xEF\xBB\xBF" + html + previewTitleFor(html);
        if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(bytes) != bytes.size() || !file.flush()) {
            file.remove();
            loading = false;
            return;
        }
        file.close();
        view_->load(QUrl::fromLocalFile(path));
        QFile::remove(pageFilePath(pageNumber_ - 1));
    }

    bool busy() const { return loading || pendingModeChanges_ > 0; }

    void setEditMode(int mode) {
        editMode = mode;
        applyEditMode();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == outWindow_ && event->type() == QEvent::Resize && view_)
            view_->setGeometry(outWindow_->rect());
        if (watched == outWindow_ && event->type() == QEvent::Paint && !attached() && !pendingHtml_.isNull())
            QTimer::singleShot(0, this, &Engine::attachView);
        return QObject::eventFilter(watched, event);
    }

private:
    bool attached() const { return view_ && outWindow_ && view_->parentWidget() == outWindow_; }

    void attachView() {
        if (!outWindow_ || attached() || pendingHtml_.isNull()) return;
        ensureView();
        view_->setParent(outWindow_);
        view_->setGeometry(outWindow_->rect());
        view_->show();
        if (!pendingHtml_.isNull()) navigate(std::exchange(pendingHtml_, QByteArray()));
    }

    // Creating the view starts the browser engine, so it waits until a page is shown.
    void ensureView() {
        if (view_) return;
        view_ = new QWebEngineView;
        view_->setObjectName(QStringLiteral("DesignEngineView"));
        view_->setAccessibleName(QStringLiteral("Page View"));
        auto* page = new EnginePage(view_);
        page->onEdited = [this] { settle_.start(); };
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        QWebEngineScript reporter;
        reporter.setName(QStringLiteral("zd-edit-reporter"));
        reporter.setInjectionPoint(QWebEngineScript::DocumentReady);
        reporter.setWorldId(QWebEngineScript::MainWorld);
        reporter.setSourceCode(QStringLiteral(
            "document.addEventListener('input', function () { console.log('%1'); }, true);")
                                   .arg(kEditedToken));
        page->scripts().insert(reporter);
        view_->setPage(page);
        connect(view_, &QWebEngineView::loadFinished, this, [this] {
            loading = false;
            applyEditMode();
        });
    }

    // The engine counts as busy until the page has taken the new mode.
    void applyEditMode() {
        if (!view_) return;
        ++pendingModeChanges_;
        view_->page()->runJavaScript(
            editMode ? QStringLiteral("document.designMode = 'on';")
                     : QStringLiteral("document.designMode = 'off';"),
            [this](const QVariant&) { --pendingModeChanges_; });
    }

    void handBackHtml() {
        if (!view_) return;
        view_->page()->toHtml([this](const QString& html) {
            lastHtml = withoutPreviewTitle(withoutBaseElement(html)).toUtf8();
            if (callbacks && editMode) callbacks->vtbl->SetPageHtml(callbacks, lastHtml.constData());
        });
    }

    // The browser names the document after its title; a page without one is
    // named after its window, by a title at the end of the preview copy: the
    // first title element names the document wherever it stands, and one
    // placed before the doctype would switch the page into quirks mode.
    QByteArray previewTitleFor(const QByteArray& html) const {
        if (html.toLower().contains("<title")) return {};
        return QStringLiteral("<title id=\"%1\">%2</title>")
            .arg(kPreviewTitleId, documentName().toHtmlEscaped())
            .toUtf8();
    }

    // The file name in the caption of the nearest titled window around the view.
    QString documentName() const {
        for (const QWidget* widget = outWindow_; widget; widget = widget->parentWidget()) {
            const QString caption = widget->windowTitle();
            if (!caption.isEmpty()) return caption.mid(caption.lastIndexOf(QLatin1Char('/')) + 1);
        }
        return QStringLiteral("Page");
    }

    static QString withoutPreviewTitle(QString html) {
        static const QRegularExpression title(
            QStringLiteral("<title id=\"%1\">[^<]*</title>").arg(kPreviewTitleId));
        return html.remove(title);
    }

    static QString baseHrefOf(const QByteArray& html) {
        static const QRegularExpression base(QStringLiteral("<base\\s+href=\"([^\"]*)\"\\s*/?>"),
                                             QRegularExpression::CaseInsensitiveOption);
        return base.match(QString::fromUtf8(html)).captured(1);
    }

    // The base element belongs to the preview, not to the page: it goes before the HTML is handed back.
    QString withoutBaseElement(QString html) const {
        if (baseHref_.isEmpty()) return html;
        const QRegularExpression base(
            QStringLiteral("<base\\s+href=\"%1\"\\s*/?>(\\r?\\n)?")
                .arg(QRegularExpression::escape(baseHref_.toHtmlEscaped())),
            QRegularExpression::CaseInsensitiveOption);
        return html.remove(base);
    }

    QPointer<QWidget> outWindow_;
    // The view lives in the out window and goes with it (a closed page
    // window); the next page gets a new one.
    QPointer<QWebEngineView> view_;
    int pageNumber_ = 0;
    QString baseHref_;
    QByteArray pendingHtml_;
    QTimer settle_;
    int pendingModeChanges_ = 0;
};

Engine& engine() {
    static Engine* instance = new Engine;  // lives as long as the process
    return *instance;
}

// Run without its sandbox (which QtWebEngine cannot use as root), the browser
// engine's zygote, a process kept to fork renderers from, is only a cost for
// a design view with one renderer: starting that renderer directly saved
// about 75 MB of resident memory (10 MB proportional). Options the user gives
// QtWebEngine replace this choice.
// Views draw in software: no OpenGL driver to start and keep, which costs
// more start-up time and memory than drawing a page does.
void chooseBrowserOptions() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
        qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-zygote");
}

}  // namespace

extern "C" {

int Initialize(CCallbacks* callbacks) {
    chooseBrowserOptions();
    engine().callbacks = callbacks;
    return callbacks ? 1 : 0;
}

void SetOutWindow(void* window) {
    if (window) engine().setOutWindow(static_cast<QWidget*>(window));
}

void Navigate(const char* html) {
    if (html) engine().navigate(QByteArray(html));
}

void Activate(int, void*, int) {}

int IsEngineBusy(void) { return engine().busy() ? 1 : 0; }

const char* GetDOMHTML(void) { return engine().lastHtml.constData(); }

void SetEditMode(int mode) { engine().setEditMode(mode); }

int GetEditMode(void) { return engine().editMode; }

void* CreateWebView(void* parent) {
    return parent ? new QWebEngineView(static_cast<QWidget*>(parent)) : nullptr;
}

// A blank origin: the preview shows the page but reaches no files.
void ShowWebViewHtml(void* view, const char* html) {
    if (view && html) static_cast<QWebEngineView*>(view)->setHtml(QString::fromUtf8(html), QUrl(QStringLiteral("about:blank")));
}

}  // extern "C"

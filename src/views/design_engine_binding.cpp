#include "views/design_engine_binding.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>

#include <chrono>
#include <dlfcn.h>
#include <unistd.h>

#include "design_engine.h"

namespace {

// QtWebEngine ends the whole process when it starts as root with its sandbox
// on. Turning the sandbox off stays the user's explicit choice.
bool browserSandboxForbidsRoot() {
    return geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
           !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}

}  // namespace

// Sets Qt's own shared OpenGL context, the one Qt makes when
// Qt::AA_ShareOpenGLContexts is set before the application object exists.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// The engine's views draw in software (the engine picks Qt Quick's software
// renderer), so that neither the studio's windows nor its views use OpenGL:
// starting the OpenGL driver, and the window surfaces it asks for, cost more
// start-up time and memory than the rest of the studio. QtWebEngine still
// asks for Qt's shared context, and for the attribute that makes it, as soon
// as it is linked; a context that was never made tells it there is no OpenGL.
// (A context that shares with it simply shares nothing.) It would also ask
// the driver whether contexts may be used across threads, which starts the
// driver all the same: the windowing system's OpenGL support is left off,
// unless the user chose one.
void drawEngineInSoftware() {
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    // The application owns it: QtWebEngine may ask for it until the application ends.
    if (!QOpenGLContext::globalShareContext()) qt_gl_set_global_share_context(new QOpenGLContext(qApp));
    // Qt reminds that the attribute belongs before the application object,
    // where it would make the very context this avoids; the reminder is kept
    // off the terminal.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("AA_ShareOpenGLContexts"))) previous(type, context, text);
    });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
}

}  // namespace

const char* const DesignEngineBinding::kExports[8] = {
    "Navigate", "Initialize", "SetOutWindow", "Activate",
    "IsEngineBusy", "GetDOMHTML", "SetEditMode", "GetEditMode"};
const char* const DesignEngineBinding::kWebViewExports[2] = {"CreateWebView", "ShowWebViewHtml"};

DesignEngineBinding::~DesignEngineBinding() { FinishEarlyLoad(); }

void DesignEngineBinding::BeginLoad(const QString& path, std::function<void()> linked) {
    if (earlyLoad_.valid() && path == earlyPath_) return;  // already under way
    FinishEarlyLoad();
    earlyPath_ = path;
    libraryFound_ = QFileInfo(path).isFile();
    if (!libraryFound_) return;
    if (!linked) linked = [] {};
    if (browserSandboxForbidsRoot()) return linked();  // Load tells why
    drawEngineInSoftware();
    // Every symbol bound now, on that thread: the engine's first calls on the
    // user-interface thread then bind nothing. Never unmapped, as in Load.
    earlyLoad_ = std::async(std::launch::async, [file = QFile::encodeName(path), linked = std::move(linked)] {
        void* handle = ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        linked();
        return handle;
    });
}

bool DesignEngineBinding::linkFinished() const {
    return !earlyLoad_.valid() || earlyLoad_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Waits for the early load; the library stays while QLibrary holds it.
void DesignEngineBinding::FinishEarlyLoad() {
    if (!earlyLoad_.valid()) return;
    if (void* handle = earlyLoad_.get()) ::dlclose(handle);
}

void DesignEngineBinding::Unload() {
    functions_.clear();
    outWindow_ = shownWindow_ = nullptr;
    shownText_.clear();
    loaded_ = false;
    failure_.clear();
    if (library_.isLoaded()) library_.unload();
}

bool DesignEngineBinding::Load(const QString& path, CCallbacks* callbacks, QWidget* window) {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    Unload();
    if (browserSandboxForbidsRoot()) {
        failure_ = QStringLiteral("The design view is off: its browser engine cannot run as root with its "
                                  "sandbox on.\nTo use it as root, start the studio with "
                                  "QTWEBENGINE_DISABLE_SANDBOX=1 set.");
        return false;
    }
    drawEngineInSoftware();
    library_.setFileName(path);
    // A library that has started QtWebEngine cannot leave the process while it runs.
    library_.setLoadHints(QLibrary::PreventUnloadHint);
    const bool linked = library_.load();
    FinishEarlyLoad();
    if (!linked) {
        failure_ = QStringLiteral("The design view is off: its engine could not be loaded (%1).")
                       .arg(library_.errorString());
        return false;
    }
    const auto resolve = [this](const char* name) {
        functions_[QString::fromLatin1(name)] = reinterpret_cast<void*>(library_.resolve(name));
    };
    for (const char* name : kExports) resolve(name);
    for (const char* name : kWebViewExports) resolve(name);
    const auto initialize = reinterpret_cast<ZDEngineInitialize*>(entry("Initialize"));
    if (!initialize || !initialize(callbacks)) return false;
    if (window) SetOutWindow(window);
    loaded_ = true;
    return true;
}

void* DesignEngineBinding::entry(const char* name) const {
    const auto it = functions_.find(QString::fromLatin1(name));
    return it == functions_.end() ? nullptr : it->second;
}

int DesignEngineBinding::Navigate(const QByteArray& html) {
    const auto navigate = reinterpret_cast<ZDEngineNavigate*>(entry("Navigate"));
    if (!navigate) return 0;
    navigate(html.constData());
    shownWindow_ = outWindow_;
    shownText_ = html;
    return 1;
}

bool DesignEngineBinding::Shows(const QWidget* window, const QByteArray& html) const {
    return window && shownWindow_ == window && outWindow_ == window && shownText_ == html;
}

int DesignEngineBinding::SetOutWindow(QWidget* window) {
    const auto setOutWindow = reinterpret_cast<ZDEngineSetOutWindow*>(entry("SetOutWindow"));
    if (!setOutWindow || !window) return 0;
    setOutWindow(window);
    outWindow_ = window;
    return 1;
}

int DesignEngineBinding::Activate(int state, QWidget* other, int minimized) {
    const auto activate = reinterpret_cast<ZDEngineActivate*>(entry("Activate"));
    if (!activate) return 0;
    activate(state, other, minimized);
    return 1;
}

int DesignEngineBinding::IsEngineBusy() {
    const auto isBusy = reinterpret_cast<ZDEngineIsEngineBusy*>(entry("IsEngineBusy"));
    return isBusy ? isBusy() : 0;
}

int DesignEngineBinding::SetEditMode(int mode) {
    const auto setEditMode = reinterpret_cast<ZDEngineSetEditMode*>(entry("SetEditMode"));
    if (!setEditMode) return 0;
    setEditMode(mode);
    return 1;
}

void* DesignEngineBinding::CreateWebView(QWidget* parent) {
    const auto create = reinterpret_cast<ZDEngineCreateWebView*>(entry("CreateWebView"));
    return loaded_ && create && parent ? create(parent) : nullptr;
}

int DesignEngineBinding::ShowWebViewHtml(void* view, const QByteArray& html) {
    const auto show = reinterpret_cast<ZDEngineShowWebViewHtml*>(entry("ShowWebViewHtml"));
    if (!loaded_ || !show || !view) return 0;
    show(view, html.constData());
    return 1;
}


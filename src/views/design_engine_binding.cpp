#include "views/design_engine_binding.h"

#include "design_engine.h"

const char* const DesignEngineBinding::kExports[8] = {
    "Navigate", "Initialize", "SetOutWindow", "Activate",
    "IsEngineBusy", "GetDOMHTML", "SetEditMode", "GetEditMode"};
const char* const DesignEngineBinding::kWebViewExports[2] = {"CreateWebView", "ShowWebViewHtml"};

void DesignEngineBinding::Unload() {
    functions_.clear();
    loaded_ = false;
    if (library_.isLoaded()) library_.unload();
}

bool DesignEngineBinding::Load(const QString& path, CCallbacks* callbacks, QWidget* window) {
    if (path.isEmpty()) return false;
    Unload();
    library_.setFileName(path);
    // A library that has started QtWebEngine cannot leave the process while it runs.
    library_.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library_.load()) return false;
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
    return 1;
}

int DesignEngineBinding::SetOutWindow(QWidget* window) {
    const auto setOutWindow = reinterpret_cast<ZDEngineSetOutWindow*>(entry("SetOutWindow"));
    if (!setOutWindow || !window) return 0;
    setOutWindow(window);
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

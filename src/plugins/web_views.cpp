#include "plugins/web_views.h"

#include <QWidget>

#include "views/design_engine_binding.h"

namespace {

DesignEngineBinding& engine() { return DesignEngineBinding::instance(); }

}  // namespace

IWebViews* CWebViews::available() {
    static const IWebViewsVtbl table = {&GetVersion, &CreateView, &ShowHtml};
    static IWebViews object = {&table};
    return engine().hasWebViews() ? &object : nullptr;
}

int CWebViews::GetVersion(IWebViews*) { return 1; }

void* CWebViews::CreateView(IWebViews*, void* parent) {
    return engine().CreateWebView(static_cast<QWidget*>(parent));
}

void CWebViews::ShowHtml(IWebViews*, void* view, const char* html) {
    if (html) engine().ShowWebViewHtml(view, QByteArray(html));
}

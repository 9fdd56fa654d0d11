/*
 * Exposes the design engine's web views to plug-ins through a C function table; each static entry
 * casts the interface pointer back to CWebViews to reach the engine, and ShowHtml ignores a null
 * string.
 */
#include "plugins/web_views.h"

#include <QWidget>

#include "views/design_engine_binding.h"

const IWebViewsVtbl CWebViews::kTable = {&GetVersion, &CreateView, &ShowHtml};

CWebViews::CWebViews(DesignEngineBinding& engine) : IWebViews{&kTable}, engine_(engine) {}

IWebViews* CWebViews::available() { return engine_.hasWebViews() ? this : nullptr; }

int CWebViews::GetVersion(IWebViews*) { return 1; }

void* CWebViews::CreateView(IWebViews* views, void* parent) {
    return engine(views).CreateWebView(static_cast<QWidget*>(parent));
}

void CWebViews::ShowHtml(IWebViews* views, void* view, const char* html) {
    if (html) engine(views).ShowWebViewHtml(view, QByteArray(html));
}

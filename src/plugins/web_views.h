#pragma once

#include "quorvane_plugin.h"

class DesignEngineBinding;

// The web views offered to plug-ins ("ZDWebViews"), drawn by the design engine.
class CWebViews : public IWebViews {
public:
    explicit CWebViews(DesignEngineBinding& engine);
    CWebViews(const CWebViews&) = delete;
    CWebViews& operator=(const CWebViews&) = delete;

    // This object, or null when the design engine is not loaded or makes no web views.
    IWebViews* available();

private:
    static DesignEngineBinding& engine(IWebViews* views) { return static_cast<CWebViews*>(views)->engine_; }
    static int GetVersion(IWebViews*);
    static void* CreateView(IWebViews*, void* parent);
    static void ShowHtml(IWebViews*, void* view, const char* html);

    static const IWebViewsVtbl kTable;

    DesignEngineBinding& engine_;
};

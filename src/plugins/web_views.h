#pragma once

#include "quorvane_plugin.h"

// The web views offered to plug-ins ("ZDWebViews"), drawn by the design
// engine. One process-wide object.
class CWebViews {
public:
    // The object, or null when the design engine is not loaded or makes no web views.
    static IWebViews* available();

private:
    static int GetVersion(IWebViews*);
    static void* CreateView(IWebViews*, void* parent);
    static void ShowHtml(IWebViews*, void* view, const char* html);
};

/*
 * The design engine library: renders a page's HTML inside a window the studio
 * gives it and, in edit mode, hands the edited HTML back through CCallbacks.
 * The studio looks these eight functions up by name at run time.
 */
#ifndef QUORVANE_DESIGN_ENGINE_H
#define QUORVANE_DESIGN_ENGINE_H

#include "quorvane_plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZD_ENGINE_EXPORT __attribute__((visibility("default")))

/* Keeps `callbacks` for the engine's lifetime; non-zero when the engine is ready. */
ZD_ENGINE_EXPORT int Initialize(CCallbacks* callbacks);
/* The QWidget (as void*) the engine draws into; the engine fills it. */
ZD_ENGINE_EXPORT void SetOutWindow(void* window);
/* Shows `html` (UTF-8); relative links resolve through its base element. */
ZD_ENGINE_EXPORT void Navigate(const char* html);
/* The main window's activation: state, the other window, minimized. */
ZD_ENGINE_EXPORT void Activate(int state, void* other, int minimized);
/* Non-zero while a page is loading. */
ZD_ENGINE_EXPORT int IsEngineBusy(void);
/* The HTML of the page as last edited; owned by the engine. */
ZD_ENGINE_EXPORT const char* GetDOMHTML(void);
/* 1 lets the user edit the rendered page, 0 stops it. */
ZD_ENGINE_EXPORT void SetEditMode(int mode);
ZD_ENGINE_EXPORT int GetEditMode(void);

/* Web views for plug-in previews, apart from the design view. */
/* A new web view (a QWidget*), a child of `parent`. */
ZD_ENGINE_EXPORT void* CreateWebView(void* parent);
/* Shows the page `html` (UTF-8) in a view made by CreateWebView. */
ZD_ENGINE_EXPORT void ShowWebViewHtml(void* view, const char* html);

#ifdef __cplusplus
}
#endif

#endif /* QUORVANE_DESIGN_ENGINE_H */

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

#if defined(__GNUC__) || defined(__clang__)
#define ZD_ENGINE_EXPORT __attribute__((visibility("default")))
#else
#define ZD_ENGINE_EXPORT
#endif

typedef struct CCallbacks CCallbacks;

/* The interface the studio offers the design engine library. Every slot works
 * on the active page; an out text receives a studio-owned text, valid until
 * the next call of the same slot. */
typedef struct CCallbacksVtbl {
    /* 0: activates the main window; `other` is the engine's window. */
    void (*Activate)(CCallbacks* self, void* other);
    /* 1: replaces the page text with `html` when the design view is in edit mode. */
    void (*SetPageHtml)(CCallbacks* self, const char* html);
    /* 2: moves the caret to `position` when it is not negative. */
    void (*GotoPosition)(CCallbacks* self, int position);
    /* 3: sets the anchor (`anchor` non-zero) or the current position. */
    void (*SetPosition)(CCallbacks* self, int position, int anchor);
    /* 4: gives the code editor the keyboard focus. */
    void (*FocusEditor)(CCallbacks* self);
    /* 5: the page text with its base element (empty without an active page). */
    void (*GetPreviewText)(CCallbacks* self, const char** text);
    /* 6: the page text, cut to `count` characters from `first` unless either is -1. */
    void (*GetEditorText)(CCallbacks* self, const char** text, int first, int count);
    /* 7-12: the page's flags PreviewCurrent, DesignEngineMark, DesignInSync. */
    unsigned char (*GetPreviewCurrent)(CCallbacks* self);
    void (*SetPreviewCurrent)(CCallbacks* self, int value);
    unsigned char (*GetDesignEngineMark)(CCallbacks* self);
    void (*SetDesignEngineMark)(CCallbacks* self, int value);
    unsigned char (*GetDesignInSync)(CCallbacks* self);
    void (*SetDesignInSync)(CCallbacks* self, int value);
    /* 13: the page's file path (empty for a page never saved). */
    void (*GetPagePath)(CCallbacks* self, const char** path);
} CCallbacksVtbl;

struct CCallbacks {
    const CCallbacksVtbl* vtbl;
};

/* The engine's functions as types: the engine declares its functions with them
 * below, and the studio casts what it looks up to them, so both sides change
 * together. */
/* Keeps `callbacks` for the engine's lifetime; non-zero when the engine is ready. */
typedef int ZDEngineInitialize(CCallbacks* callbacks);
/* The QWidget (as void*) the engine draws into; the engine fills it. */
typedef void ZDEngineSetOutWindow(void* window);
/* Shows `html` (UTF-8); relative links resolve through its base element. */
typedef void ZDEngineNavigate(const char* html);
/* The main window's activation: state, the other window, minimized. */
typedef void ZDEngineActivate(int state, void* other, int minimized);
/* Non-zero while a page is loading. */
typedef int ZDEngineIsEngineBusy(void);
/* The HTML of the page as last edited; owned by the engine. */
typedef const char* ZDEngineGetDOMHTML(void);
/* 1 lets the user edit the rendered page, 0 stops it. */
typedef void ZDEngineSetEditMode(int mode);
typedef int ZDEngineGetEditMode(void);

ZD_ENGINE_EXPORT ZDEngineInitialize Initialize;
ZD_ENGINE_EXPORT ZDEngineSetOutWindow SetOutWindow;
ZD_ENGINE_EXPORT ZDEngineNavigate Navigate;
ZD_ENGINE_EXPORT ZDEngineActivate Activate;
ZD_ENGINE_EXPORT ZDEngineIsEngineBusy IsEngineBusy;
ZD_ENGINE_EXPORT ZDEngineGetDOMHTML GetDOMHTML;
ZD_ENGINE_EXPORT ZDEngineSetEditMode SetEditMode;
ZD_ENGINE_EXPORT ZDEngineGetEditMode GetEditMode;

/* Web views for plug-in previews, apart from the design view; an engine
 * without them still loads. */
/* A new web view (a QWidget*), a child of `parent`. */
typedef void* ZDEngineCreateWebView(void* parent);
/* Shows the page `html` (UTF-8) in a view made by CreateWebView. */
typedef void ZDEngineShowWebViewHtml(void* view, const char* html);

ZD_ENGINE_EXPORT ZDEngineCreateWebView CreateWebView;
ZD_ENGINE_EXPORT ZDEngineShowWebViewHtml ShowWebViewHtml;

#ifdef __cplusplus
}
#endif

#endif /* QUORVANE_DESIGN_ENGINE_H */

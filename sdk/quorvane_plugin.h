/*
 * Zondrivet Quorvane plug-in interface.
 *
 * A plug-in is a shared object (.so) installed from an extension package. The
 * studio loads it when the user presses its button on the Plugins bar, calls its
 * exported MM_InitWrapper with the environment table, lets it register named
 * functions, and calls the function it registered as "openDialog". What
 * openDialog leaves in its result word decides whether the plug-in stays loaded
 * (resident) or is unloaded at once.
 *
 * This header is the whole contract. It is plain C and usable from C++.
 *
 * Rules that hold for every call across this boundary:
 *  - Every call arrives on the studio's user-interface thread; a plug-in calls
 *    the studio only from that thread (from inside openDialog, or later from its
 *    own widgets, timers and notification handlers).
 *  - Texts are zero-terminated UTF-8. A text the studio returns is owned by the
 *    studio and stays valid at least until the next call that returns the same
 *    kind of text; a plug-in never frees it. A text a plug-in passes in is read
 *    during the call only.
 *  - Window handles are QWidget pointers passed as void*. A plug-in that builds
 *    windows links the same Qt 6 as the studio and makes its widgets children of
 *    the windows it is given. It deletes them itself when it receives
 *    OnDetach(0); whatever is left in the studio's panes then is deleted by the
 *    studio before the plug-in is unloaded.
 *  - Interfaces (IHost, IHostContainers, IPluginNotify) are structs
 *    whose first member points to a table of functions. Every function takes the
 *    object first. Slots are only ever appended; their order never changes.
 *  - The studio loads plug-ins with local symbol binding (RTLD_LOCAL): two
 *    plug-ins may define the same symbol names without clashing.
 */
#ifndef QUORVANE_PLUGIN_H
#define QUORVANE_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The API number: raised when something is appended (a slot, a value, a
 * function); a plug-in built against an older number keeps working. Every slot
 * below notes the API number it came with ("since"). */
#define ZD_PLUGIN_API_VERSION 3
/* The ABI number: raised on any change that breaks plug-ins already built
 * (a slot that moves or changes its signature, a changed value layout). */
#define ZD_PLUGIN_ABI_VERSION 1
/* The first header's name for the API number. */
#define ZD_PLUGIN_INTERFACE_VERSION ZD_PLUGIN_API_VERSION

/* Marks the functions a plug-in exports. Build plug-ins with
 * -fvisibility=hidden so that nothing else is exported. */
#if defined(__GNUC__) || defined(__clang__)
#define ZD_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define ZD_PLUGIN_EXPORT
#endif

/* ---------------------------------------------------------------- values */

/* A value passed between the studio and a plug-in: one pointer-sized word.
 * A text value is the address of a zero-terminated text, an object value the
 * object's address, and an integer value n is carried tagged: n shifted left
 * by one with the lowest bit set (so -1 is the all-ones word). */
typedef intptr_t MMValue;

#define ZD_INT_TO_VALUE(n) ((MMValue)(((uintptr_t)(intptr_t)(n) << 1) | 1u))
/* Arithmetic shift right by one (GCC and Clang shift signed values arithmetically). */
#define ZD_VALUE_TO_INT(v) ((intptr_t)(v) >> 1)

/* A function a plug-in registers. Called with a context word (0), an object
 * word (0), the argument count, the argument array (may be null when the count
 * is 0) and the address of a result word. Returns 1 on success. */
typedef int (*PluginFunction)(void* context, void* object, unsigned argc, MMValue* argv,
                              MMValue* result);

/* ------------------------------------------------------ environment table */

/* Slot 1. Since API 1. Registers `function` under `name` (compared exactly, case-sensitive);
 * registering a name again replaces its function. `name` is copied. The first
 * and last arguments are ignored. Returns 1. */
typedef int (*MMRegisterFunction)(void* reserved, const char* name, PluginFunction function,
                                  unsigned reservedCount);
/* Slot 2. Since API 1. Returns the text of a text value: `value` itself as a text pointer.
 * The first and last arguments are ignored. */
typedef const char* (*MMValueToText)(void* reserved, MMValue value, unsigned* reservedLength);
/* Slot 7. Since API 1. Stores `value` into `*object`. The first and third arguments are
 * ignored. Returns 1. */
typedef int (*MMValueToObject)(void* reserved, MMValue value, void* reservedClass,
                               MMValue* object);
/* Slot 14. Since API 1. Evaluates `expression` (the third argument) into `*result` (the
 * seventh). Exactly "ZDHostName" yields the text value "ZDExternalHost";
 * exactly "ZDHost" yields the host object, an IHost*; (since 2) exactly
 * "ZDWebViews" yields an IWebViews* when the studio has web views (see below).
 * Any other text leaves `*result` unchanged. The other arguments are ignored. Returns 1. */
typedef int (*MMEvaluateExpression)(void* reserved1, void* reserved2, const char* expression,
                                    unsigned reservedLength, const char* reservedFile,
                                    unsigned reservedLine, MMValue* result);

#define ZD_ENV_SLOT_COUNT 27
#define ZD_ENV_REGISTER_FUNCTION 1
#define ZD_ENV_VALUE_TO_TEXT 2
#define ZD_ENV_VALUE_TO_OBJECT 7
#define ZD_ENV_EVALUATE_EXPRESSION 14

/* The environment table: 27 pointer-sized slots; the slots without a name
 * above are zero and stay zero, so a plug-in must not call them. The table
 * lives only during the run request that hands it over (MM_InitWrapper and
 * openDialog); a plug-in that needs a callback later keeps a copy of the
 * function pointer, never of the table's address. */
typedef struct MMEnvTable {
    void* slot[ZD_ENV_SLOT_COUNT];
} MMEnvTable;

/* Exported by every plug-in. `size` is 27 * sizeof(void*) bytes. The result is
 * not used. The plug-in registers its functions here, at least "openDialog". */
typedef int (*MMInitWrapperFunction)(MMEnvTable* table, unsigned size);
#define ZD_INIT_WRAPPER_NAME "MM_InitWrapper"

/* Optional, since API 1. A plug-in may also export ZD_PluginAbiVersion,
 * returning the ABI number it was built for; ZD_PLUGIN_DECLARE_ABI() defines it.
 * The studio looks it up before MM_InitWrapper and refuses a plug-in whose
 * number differs from its own, with a message. Plug-ins without it load as
 * before. */
typedef int (*ZDPluginAbiFunction)(void);
#define ZD_PLUGIN_ABI_NAME "ZD_PluginAbiVersion"
#define ZD_PLUGIN_DECLARE_ABI() \
    ZD_PLUGIN_EXPORT int ZD_PluginAbiVersion(void) { return ZD_PLUGIN_ABI_VERSION; }

/* Optional, since API 3. A plug-in states the lowest API number it needs with
 * ZD_PLUGIN_REQUIRES_API(n) at file scope, which exports the constant
 * ZD_PluginRequiredApi. The studio reads it from the plug-in file without
 * running any of its code: a package whose plug-in needs a newer API than the
 * studio offers is refused at installation, with a message that says to
 * update the studio, and such a plug-in is not loaded. A plug-in without it
 * is taken to need API 1. */
#define ZD_PLUGIN_REQUIRED_API_NAME "ZD_PluginRequiredApi"
#define ZD_PLUGIN_REQUIRES_API(n)                           \
    ZD_PLUGIN_EXPORT extern const int ZD_PluginRequiredApi; \
    const int ZD_PluginRequiredApi = (n)

/* openDialog is called once per run, after MM_InitWrapper, with argc 0 and the
 * address of the run's result word. The word holds ZD_INT_TO_VALUE(0) when
 * openDialog is called, so a plug-in that stores nothing is unloaded after the
 * call. Store ZD_INT_TO_VALUE(-1) to stay loaded (resident): the plug-in then
 * receives notifications until its button is pressed again, another plug-in
 * starts, the last page closes or the studio exits. A plug-in that shows modal
 * windows of its own does so inside openDialog. Return 1 on success; any other
 * return is reported to the user as a failure (the result word still counts). */
#define ZD_OPEN_DIALOG_NAME "openDialog"

/* ------------------------------------------------------------- interfaces */

typedef struct IHost IHost;
typedef struct IHostContainers IHostContainers;
typedef struct IPluginNotify IPluginNotify;

/* The host object, obtained by evaluating "ZDHost". One process-wide object;
 * it stays valid while the plug-in is loaded. Slots 2, 5, 6, 7 and 8 need an
 * active page; plug-ins run only while one is, and a resident plug-in is
 * unloaded when the last page closes. */
typedef struct IHostVtbl {
    /* 0: (since 1) the host interface's version: 2. */
    int (*GetVersion)(IHost* self);
    /* 1: (since 1) the local root folder of the current site (the site named by the
     * "Site Name" setting, else the first site); empty when there is none. */
    const char* (*GetSiteRoot)(IHost* self);
    /* 2: (since 1) the active page's file path. For a page never saved: the site root,
     * "/", the page's title and the default document extension; this path is
     * remembered and the page's relative links are rewritten from it when the
     * page is first saved. Empty when the page has no title. */
    const char* (*GetPagePath)(IHost* self);
    /* 3: (since 1) reserved; returns 0. */
    int (*Reserved3)(IHost* self);
    /* 4: (since 1) reserved; the argument is ignored; returns the empty text. */
    const char* (*Reserved4)(IHost* self, MMValue ignored);
    /* 5: (since 1) the whole text of the active page as the editor holds it now. */
    const char* (*GetPageText)(IHost* self);
    /* 6: (since 1) replaces the whole text of the active page with `text` (any line
     * breaks; the editor receives LF) and refreshes the design view at once. */
    void (*SetPageText)(IHost* self, const char* text);
    /* 7: (since 1) the editor's selection as byte offsets from 0, start <= end. */
    void (*GetSelection)(IHost* self, int* start, int* end);
    /* 8: (since 1) selects from `anchor` to `caret` (byte offsets from 0). */
    void (*SetSelection)(IHost* self, int anchor, int caret);
    /* 9: (since 1) shows the Manage Sites dialog modally; the plug-in stays loaded. */
    void (*ShowManageSites)(IHost* self);
    /* 10: (since 1) the host's containers (the windows for the plug-in's own windows). */
    IHostContainers* (*GetContainers)(IHost* self);
    /* 11: (since 1) reserved; does nothing. */
    void (*Reserved11)(IHost* self);
    /* 12: (since 1) registers the plug-in's notification object (null unregisters). The
     * studio forgets it whenever it unloads the plug-in. */
    void (*SetNotifySink)(IHost* self, IPluginNotify* sink);
    /* 13: (since 1) the product code: "ZD". */
    const char* (*GetProductCode)(IHost* self);
    /* 14: (since 1) release; the host object is static, so this does nothing. Plug-ins
     * never need to call it. */
    void (*Release)(IHost* self, int flags);
} IHostVtbl;

struct IHost {
    const IHostVtbl* vtbl;
};

/* The windows a plug-in places its own windows in. A window a slot returns
 * lives while the studio shows it; the plug-in's children of it must be
 * deleted by the plug-in on OnDetach(0) at the latest. */
typedef struct IHostContainersVtbl {
    /* 0: (since 1) the containers interface's version: 2 (1 before API 3). */
    int (*GetVersion)(IHostContainers* self);
    /* 1: (since 1) the "Menu Preview" page of the active page window; null when there is
     * no active page or it has no preview page. */
    void* (*GetPreviewWindow)(IHostContainers* self);
    /* 2: (since 1) the content window of the "Menu Structure" pane, which is shown by
     * this call; null when there is no main window. */
    void* (*GetStructurePane)(IHostContainers* self);
    /* 3: (since 1) the same for the "Menu Settings" pane. */
    void* (*GetSettingsPane)(IHostContainers* self);
    /* 4: (since 3) the content window of a pane of the plug-in's own, captioned
     * `name` (UTF-8), made on the first call and shown by every call; the
     * same name gives the same pane. It is hidden when the plug-in is
     * unloaded, like the two panes above. Null for an empty name or when there
     * is no main window. Check GetVersion() >= 2 before calling: older
     * studios do not have this slot. */
    void* (*GetNamedPane)(IHostContainers* self, const char* name);
} IHostContainersVtbl;

struct IHostContainers {
    const IHostContainersVtbl* vtbl;
};

#define ZD_DETACH_UNLOADING 0 /* the plug-in is about to be unloaded */
#define ZD_DETACH_LAST_PAGE 2 /* the last page closed; OnDetach(0) follows */

/* Implemented by the plug-in, registered with IHost slot 12. The plug-in owns
 * the object; it must stay valid until OnDetach(0) has returned. */
typedef struct IPluginNotifyVtbl {
    /* 0: (since 1) reserved; never called (may be null). */
    void (*Reserved0)(IPluginNotify* self);
    /* 1: (since 1) `reason` is ZD_DETACH_UNLOADING or ZD_DETACH_LAST_PAGE. After
     * OnDetach(0) returns, the plug-in is unloaded: delete every widget and
     * stop every timer here. */
    void (*OnDetach)(IPluginNotify* self, int reason);
    /* 2: (since 1) the page is about to change (another page, a save, a dialog);
     * `always1` is 1. */
    void (*OnBeforePageChange)(IPluginNotify* self, int always1);
    /* 3: (since 1) the page the plug-in works on may have changed; read it again. */
    void (*OnPageSync)(IPluginNotify* self);
} IPluginNotifyVtbl;

struct IPluginNotify {
    const IPluginNotifyVtbl* vtbl;
};

/* ------------------------------------------------------------- web views */

typedef struct IWebViews IWebViews;

/* (since 2) Web views for a plug-in's previews, drawn by the studio's design
 * engine, so a preview looks and behaves as the page will in a browser.
 * Obtained by evaluating "ZDWebViews". A studio without a design engine, or
 * one older than API 2, leaves the result word unchanged: a plug-in sets it to
 * 0 first and shows its preview its own way when it stays 0. */
typedef struct IWebViewsVtbl {
    /* 0: (since 2) the web views interface's version: 1. */
    int (*GetVersion)(IWebViews* self);
    /* 1: (since 2) a new web view (a QWidget*), a child of `parent`, not yet
     * in any layout; null when none can be made. The plug-in owns it like its
     * other widgets and deletes it on OnDetach(0) at the latest. */
    void* (*CreateView)(IWebViews* self, void* parent);
    /* 2: (since 2) shows `html`, a whole page in UTF-8, in a view made by
     * slot 1. Links in it are not followed. */
    void (*ShowHtml)(IWebViews* self, void* view, const char* html);
} IWebViewsVtbl;

struct IWebViews {
    const IWebViewsVtbl* vtbl;
};

#ifdef __cplusplus
}
#endif

#endif /* QUORVANE_PLUGIN_H */

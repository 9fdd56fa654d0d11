/*
 * Relays page events to the running plug-in's notify sink and keeps the session's PluginPageState
 * between them. Most handlers send OnBeforePageChange ahead of a change and OnPageSync after it.
 * Tab changes consult the stored state to choose which to send, and removing the last tab closes
 * the plug-in.
 */
#include "plugins/plugin_notifications.h"

#include "document/page_events.h"
#include "plugins/plugin_catalogue.h"
#include "pluginrt/plugin_faults.h"
#include "pluginrt/plugin_session.h"
#include "plugins/plugin_studio.h"

namespace {

// Both helpers skip a missing sink and hold a PluginCall across the call into plug-in code;
// OnBeforePageChange is always passed 1.
void beforePageChange(IPluginNotify* notify) {
    if (!notify) return;
    const PluginCall call;
    notify->vtbl->OnBeforePageChange(notify, 1);
}

void pageSync(IPluginNotify* notify) {
    if (!notify) return;
    const PluginCall call;
    notify->vtbl->OnPageSync(notify);
}

}  // namespace

PluginNotifications::PluginNotifications(PluginStudio& studio, PageEvents& events)
    : studio_(studio) {
    connect(&events, &PageEvents::pageChanging, this, &PluginNotifications::PageChanging);
    connect(&events, &PageEvents::saveAsStarting, this, &PluginNotifications::SaveAsStarting);
    connect(&events, &PageEvents::saveAsFinished, this, &PluginNotifications::SaveAsFinished);
    connect(&events, &PageEvents::manageSitesStarting, this, &PluginNotifications::BeforeManageSites);
    connect(&events, &PageEvents::manageSitesFinished, this, &PluginNotifications::AfterManageSites);
    connect(&events, &PageEvents::previewStarting, this, &PluginNotifications::PreviewStarting);
    connect(&events, &PageEvents::tabChanging, this, &PluginNotifications::BeforeTabChange);
    connect(&events, &PageEvents::tabChanged, this, &PluginNotifications::AfterTabChange);
    connect(&events, &PageEvents::pageWindowClosed, this, &PluginNotifications::PageWindowClosed);
    connect(&events, &PageEvents::lastTabRemoved, this, &PluginNotifications::LastTabRemoved);
    connect(&events, &PageEvents::pageUndoneOrRedone, this, &PluginNotifications::UndoneOrRedone);
}

// Active means the catalogue has a current item, not merely that a module is loaded, which is what
// AfterTabChange tests instead.
bool PluginNotifications::PluginActive() const { return studio_.plugins().CurrentItem() != nullptr; }

// A page changes while a plug-in runs: its sink hears first, then the state is kept.
void PluginNotifications::PageChanging(int pageState) {
    if (!PluginActive()) return;
    PluginSession& session = studio_.pluginSession();
    beforePageChange(session.PluginNotifySink);
    session.PluginPageState = pageState;
}

void PluginNotifications::SaveAsStarting() { beforePageChange(studio_.pluginSession().PluginNotifySink); }

void PluginNotifications::SaveAsFinished() { pageSync(studio_.pluginSession().PluginNotifySink); }

void PluginNotifications::BeforeManageSites() {
    beforePageChange(studio_.pluginSession().PluginNotifySink);
}

void PluginNotifications::AfterManageSites() { pageSync(studio_.pluginSession().PluginNotifySink); }

// The state is reset to -1 even when no plug-in runs, so the next tab change both announces itself
// beforehand and syncs afterwards.
void PluginNotifications::PreviewStarting() {
    PluginSession& session = studio_.pluginSession();
    session.PluginPageState = -1;
    if (PluginActive()) pageSync(session.PluginNotifySink);
}

void PluginNotifications::BeforeTabChange() {
    const int state = studio_.pluginSession().PluginPageState;
    if ((state == 1 || state == -1) && PluginActive())
        beforePageChange(studio_.pluginSession().PluginNotifySink);
}

// With a module loaded, state 0 (set when a page window closes) or -1 syncs the plug-in while 1
// does not, and the state then returns to -1.
void PluginNotifications::AfterTabChange() {
    PluginSession& session = studio_.pluginSession();
    if (!session.LoadedPluginModule) return;
    const int state = session.PluginPageState;
    if (state == 0 || state == -1) pageSync(session.PluginNotifySink);
    session.PluginPageState = -1;
}

void PluginNotifications::PageWindowClosed() { studio_.pluginSession().PluginPageState = 0; }

// The sink hears OnDetach with ZD_DETACH_LAST_PAGE before ClosePlugin frees the module, whose
// FreeModule detaches it once more with ZD_DETACH_UNLOADING; then no button stays checked.
void PluginNotifications::LastTabRemoved() {
    if (!PluginActive()) return;
    PluginSession& session = studio_.pluginSession();
    if (IPluginNotify* notify = session.PluginNotifySink) {
        const PluginCall call;
        notify->vtbl->OnDetach(notify, ZD_DETACH_LAST_PAGE);
    }
    session.ClosePlugin();
    studio_.plugins().CheckPluginButton(-1);
}

// An undo or redo may take back what the plug-in wrote: once it has finished
// (all its pieces in), the plug-in reads the page again.
void PluginNotifications::UndoneOrRedone() {
    // A burst of undo steps queues one sync: syncQueued_ stays set until the lambda runs, and
    // PluginActive is tested again then, since the plug-in may have closed meanwhile.
    if (syncQueued_ || !PluginActive()) return;
    syncQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncQueued_ = false;
            if (PluginActive()) pageSync(studio_.pluginSession().PluginNotifySink);
        },
        Qt::QueuedConnection);
}

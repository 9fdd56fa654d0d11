#include "plugins/plugin_notifications.h"

#include "app/kestrova_app.h"
#include "document/page_notify_sink.h"

namespace {

PluginSession& session() { return theApp()->pluginSession(); }

bool pluginActive() { return theApp()->plugins().CurrentItem() != nullptr; }

// The registered sink; null when none.
IPluginNotify* sink() { return session().PluginNotifySink; }

// The sink when a plug-in is active, else null.
IPluginNotify* activeSink() { return pluginActive() ? sink() : nullptr; }

void beforePageChange(IPluginNotify* notify) {
    if (notify) notify->vtbl->OnBeforePageChange(notify, 1);
}

void pageSync(IPluginNotify* notify) {
    if (notify) notify->vtbl->OnPageSync(notify);
}

// What the page documents tell the running plug-in.
class HostPageNotifySink : public PageNotifySink {
public:
    bool PluginRunning() const override { return theApp() && pluginActive(); }
    bool HasPluginSink() const override { return theApp() && sink(); }
    void OnBeforePageChange(int) override { beforePageChange(sink()); }
    void OnPageSync() override { pageSync(sink()); }
    void SetPluginPageState(int state) override { session().PluginPageState = state; }
};

}  // namespace

namespace PluginNotifications {

void Install() {
    static HostPageNotifySink pageSink;
    PageNotifySink::install(&pageSink);
}

void BeforeManageSites() { beforePageChange(sink()); }

void AfterManageSites() { pageSync(sink()); }

void PreviewStarting() {
    session().PluginPageState = -1;
    pageSync(activeSink());
}

void BeforeTabChange() {
    const int state = session().PluginPageState;
    if (state == 1 || state == -1) beforePageChange(activeSink());
}

void AfterTabChange() {
    if (!session().LoadedPluginModule) return;
    const int state = session().PluginPageState;
    if (state == 0 || state == -1) pageSync(sink());
    session().PluginPageState = -1;
}

void PageWindowClosed() { session().PluginPageState = 0; }

void LastTabRemoved() {
    if (!pluginActive()) return;
    if (IPluginNotify* notify = sink()) notify->vtbl->OnDetach(notify, ZD_DETACH_LAST_PAGE);
    session().ClosePlugin();
    theApp()->plugins().CheckPluginButton(-1);
}

}  // namespace PluginNotifications

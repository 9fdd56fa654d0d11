// Menu Builder: builds a navigation menu in the studio's panes and writes it
// into the page. It stays loaded while the user works, and follows the page
// through the studio's notifications.
#include <memory>

#include "menu_session.h"
#include "quorvane_plugin.h"

namespace {

MMEvaluateExpression evaluate;
std::unique_ptr<MenuSession> session;

void OnDetach(IPluginNotify*, int reason) {
    if (reason == ZD_DETACH_UNLOADING) session.reset();
}

void OnBeforePageChange(IPluginNotify*, int) {}

void OnPageSync(IPluginNotify*) {
    if (session) session->sync();
}

const IPluginNotifyVtbl kNotifyTable = {nullptr, &OnDetach, &OnBeforePageChange, &OnPageSync};
IPluginNotify notifySink = {&kNotifyTable};

int OpenDialog(void*, void*, unsigned, MMValue*, MMValue* result) {
    MMValue value = 0;
    evaluate(nullptr, nullptr, "ZDHost", 0, nullptr, 0, &value);
    auto* host = reinterpret_cast<IHost*>(value);
    if (!host) return 0;
    MMValue webViews = 0;  // stays 0 when the studio offers no web views
    evaluate(nullptr, nullptr, "ZDWebViews", 0, nullptr, 0, &webViews);
    session = std::make_unique<MenuSession>(host, reinterpret_cast<IWebViews*>(webViews));
    session->open();
    host->vtbl->SetNotifySink(host, &notifySink);
    *result = ZD_INT_TO_VALUE(-1);
    return 1;
}

}  // namespace

extern "C" ZD_PLUGIN_EXPORT int MM_InitWrapper(MMEnvTable* table, unsigned) {
    evaluate = reinterpret_cast<MMEvaluateExpression>(table->slot[ZD_ENV_EVALUATE_EXPRESSION]);
    auto add = reinterpret_cast<MMRegisterFunction>(table->slot[ZD_ENV_REGISTER_FUNCTION]);
    add(nullptr, ZD_OPEN_DIALOG_NAME, &OpenDialog, 0);
    return 1;
}

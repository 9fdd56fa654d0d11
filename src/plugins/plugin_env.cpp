#include "plugins/plugin_env.h"

#include <dlfcn.h>

#include "platform/prompts.h"
#include "plugins/host_object.h"
#include "plugins/plugin_catalogue.h"
#include "plugins/plugin_function_map.h"
#include "plugins/plugin_session.h"
#include "plugins/plugin_studio.h"
#include "plugins/web_views.h"

namespace {

// The text value that "ZDHostName" evaluates to.
constexpr char kHostName[] = "ZDExternalHost";

int RegisterFunction(void*, const char* name, PluginFunction function, unsigned) {
    if (name) PluginFunctionMap::instance().add(QByteArray(name), function);
    return 1;
}

const char* ValueToText(void*, MMValue value, unsigned*) {
    return reinterpret_cast<const char*>(value);
}

int ValueToObject(void*, MMValue value, void*, MMValue* object) {
    if (object) *object = value;
    return 1;
}

int EvaluateExpression(void*, void*, const char* expression, unsigned, const char*, unsigned,
                       MMValue* result) {
    if (!expression || !result) return 1;
    const QByteArray text(expression);
    if (text == "ZDHostName")
        *result = reinterpret_cast<MMValue>(kHostName);
    else if (text == "ZDHost")
        *result = reinterpret_cast<MMValue>(CHost::instance());
    else if (IWebViews* views = text == "ZDWebViews" ? CWebViews::available() : nullptr)
        *result = reinterpret_cast<MMValue>(views);
    return 1;
}

// The word openDialog finds in its result slot: a tagged 0, so a plug-in that
// stores nothing is unloaded rather than left resident by accident.
constexpr MMValue kInitialResult = ZD_INT_TO_VALUE(0);

}  // namespace

CPluginEnv::CPluginEnv(QString dllPath, PluginStudio& studio, QWidget* parent)
    : QDialog(parent), dllPath_(std::move(dllPath)), studio_(studio) {
    setWindowTitle(QStringLiteral("Plug-in"));
    setAccessibleName(windowTitle());
    setModal(true);
    resize(132, 38);
    table_.slot[ZD_ENV_REGISTER_FUNCTION] = reinterpret_cast<void*>(&RegisterFunction);
    table_.slot[ZD_ENV_VALUE_TO_TEXT] = reinterpret_cast<void*>(&ValueToText);
    table_.slot[ZD_ENV_VALUE_TO_OBJECT] = reinterpret_cast<void*>(&ValueToObject);
    table_.slot[ZD_ENV_EVALUATE_EXPRESSION] = reinterpret_cast<void*>(&EvaluateExpression);
}

void CPluginEnv::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (ran_) return;
    ran_ = true;
    // Run inside the modal loop, so that closing the dialog ends it.
    QMetaObject::invokeMethod(this, &CPluginEnv::RunPlugin, Qt::QueuedConnection);
}

// Loads the module and calls MM_InitWrapper; false after a reported failure.
bool CPluginEnv::LoadAndInitialise() {
    PluginSession& session = studio_.pluginSession();
    QString reason;
    if (!session.LoadModule(dllPath_, &reason)) {
        Prompts::current().message(this,
                                   QStringLiteral("Error due loading of plug-in dll\n\n") + reason,
                                   {}, Prompts::Icon::Error);
        return false;
    }
    // A plug-in that states the ABI it was built for must match ours.
    const auto abi = reinterpret_cast<ZDPluginAbiFunction>(
        dlsym(session.LoadedPluginModule, ZD_PLUGIN_ABI_NAME));
    if (abi && abi() != ZD_PLUGIN_ABI_VERSION) {
        Prompts::current().message(
            this,
            QStringLiteral("The plug-in was built for plug-in interface %1, but this studio "
                           "offers interface %2. It needs to be rebuilt for this studio.\n\n%3")
                .arg(abi())
                .arg(ZD_PLUGIN_ABI_VERSION)
                .arg(dllPath_),
            {}, Prompts::Icon::Error);
        return false;
    }
    auto init = reinterpret_cast<MMInitWrapperFunction>(
        dlsym(session.LoadedPluginModule, ZD_INIT_WRAPPER_NAME));
    if (!init) {
        Prompts::current().message(
            this, QStringLiteral("Can't find MM_InitWrapper entry in the dll\n\n") + dllPath_, {},
            Prompts::Icon::Error);
        return false;
    }
    init(&table_, sizeof(table_));
    return true;
}

void CPluginEnv::RunPlugin() {
    PluginSession& session = studio_.pluginSession();
    PluginFunctionMap::instance().clear();
    if (session.LoadedPluginModule) session.ClosePlugin();
    // The plug-in runs in the studio's process: a crash in it must not take unsaved pages.
    studio_.KeepUnsavedPages();
    if (!LoadAndInitialise()) return;
    MMValue result = kInitialResult;
    PluginFunctionMap::instance().call(this, ZD_OPEN_DIALOG_NAME, 0, nullptr, &result);
    if (ZD_VALUE_TO_INT(result) != -1 && studio_.plugins().CurrentItem()) {
        session.ClosePlugin();
        studio_.plugins().CheckPluginButton(-1);
    }
    close();
}

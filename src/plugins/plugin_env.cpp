#include "plugins/plugin_env.h"

#include <QFileInfo>

#include "platform/prompts.h"
#include "plugins/plugin_item.h"
#include "pluginrt/plugin_faults.h"
#include "plugins/plugin_catalogue.h"
#include "plugins/plugin_studio.h"
#include "pluginrt/plugin_environment.h"
#include "pluginrt/plugin_session.h"

namespace {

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
}

void CPluginEnv::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (ran_) return;
    ran_ = true;
    // Run inside the modal loop, so that closing the dialog ends it.
    QMetaObject::invokeMethod(this, &CPluginEnv::RunPlugin, Qt::QueuedConnection);
}

void CPluginEnv::RunPlugin() {
    PluginSession& session = studio_.pluginSession();
    PluginEnvironment& environment = studio_.pluginEnvironment();
    if (session.LoadedPluginModule) session.ClosePlugin();
    // The plug-in runs in the studio's process: a crash in it must not take unsaved pages.
    studio_.KeepUnsavedPages();
    const CZDKPluginItem* item = studio_.plugins().CurrentItem();
    PluginFaults::SetLoadedPlugin(item ? item->name() : QFileInfo(dllPath_).fileName(), dllPath_);
    // After a load failure the dialog stays open until the user closes it.
    if (const QString problem = environment.LoadAndInitialise(dllPath_); !problem.isEmpty()) {
        Prompts::current().message(this, problem, {}, Prompts::Icon::Error);
        return;
    }
    MMValue result = kInitialResult;
    environment.functions().call(this, ZD_OPEN_DIALOG_NAME, 0, nullptr, &result);
    if (ZD_VALUE_TO_INT(result) != -1 && studio_.plugins().CurrentItem()) {
        session.ClosePlugin();
        studio_.plugins().CheckPluginButton(-1);
    }
    close();
}

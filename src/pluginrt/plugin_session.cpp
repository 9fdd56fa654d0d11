/*
 * Loads and frees the single plug-in module with dlopen and dlclose. The module's initialisers and
 * finalisers, and the sink's OnDetach, each run inside a PluginCall, so a crash or hang there is
 * put on the plug-in.
 */
#include "pluginrt/plugin_session.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>

#include "pluginrt/plugin_faults.h"

bool PluginSession::LoadModule(const QString& path, QString* reason) {
    // Clears any earlier loader error, so that the dlerror below can only report this dlopen.
    dlerror();
    void* module = nullptr;
    {
        const PluginCall call;  // the module's own initialisers run
        module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!module) {
        const char* error = dlerror();
        const QString text = error ? QString::fromLocal8Bit(error) : QString();
        // The path is prefixed only when the loader's own text does not already contain it.
        if (reason) *reason = text.contains(path) ? text : path + QStringLiteral(": ") + text;
        return false;
    }
    LoadedPluginModule = module;
    loadedPath_ = path;
    return true;
}

bool PluginSession::RunsModuleNamed(const QString& modulePath) const {
    if (!LoadedPluginModule) return false;
    return QFileInfo(loadedPath_).fileName().compare(QFileInfo(modulePath).fileName(),
                                                     Qt::CaseInsensitive) == 0;
}

void PluginSession::FreeModule() {
    if (!LoadedPluginModule) return;
    if (PluginNotifySink) {
        const PluginCall call;
        PluginNotifySink->vtbl->OnDetach(PluginNotifySink, ZD_DETACH_UNLOADING);
    }
    emit moduleUnloading();
    {
        const PluginCall call;  // the module's own finalisers run
        dlclose(LoadedPluginModule);
    }
    // Cleared only after dlclose, so that a crash in the module's finalisers is still recorded
    // under this plug-in.
    PluginFaults::SetLoadedPlugin({}, {});
    LoadedPluginModule = nullptr;
    PluginNotifySink = nullptr;
    loadedPath_.clear();
}

int PluginSession::ClosePlugin() {
    FreeModule();
    const int previous = ActivePluginCommand;
    ActivePluginCommand = -1;
    emit pluginClosed();
    return previous;
}

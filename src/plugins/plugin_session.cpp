/*
 * Loads, tracks and frees the single plug-in module with dlopen and dlclose, keeping its handle,
 * path, notify sink and the windows handed to it until FreeModule or ClosePlugin tears them down.
 */
#include "plugins/plugin_session.h"

#include <dlfcn.h>

#include <QFile>
#include <QLayout>

#include "ui/main_frame.h"

bool PluginSession::LoadModule(const QString& path, QString* reason) {
    // Clears any earlier error so that dlerror afterwards reports this dlopen; the path is put in
    // front of the message unless the message already names it.
    dlerror();
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = dlerror();
        const QString text = error ? QString::fromLocal8Bit(error) : QString();
        if (reason) *reason = text.contains(path) ? text : path + QStringLiteral(": ") + text;
        return false;
    }
    LoadedPluginModule = module;
    loadedPath_ = path;
    return true;
}

void PluginSession::handedOut(QWidget* window) {
    if (window && !handedOut_.contains(window)) handedOut_.append(window);
}

void PluginSession::FreeModule() {
    if (!LoadedPluginModule) return;
    if (PluginNotifySink) PluginNotifySink->vtbl->OnDetach(PluginNotifySink, ZD_DETACH_UNLOADING);
    // Widgets whose code lives in the module cannot outlive it.
    for (const QPointer<QWidget>& window : std::as_const(handedOut_)) {
        // The windows themselves stay; only their direct children and their layout, built by
        // plug-in code, are deleted before dlclose.
        if (!window) continue;
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete child;
        delete window->layout();
    }
    handedOut_.clear();
    dlclose(LoadedPluginModule);
    LoadedPluginModule = nullptr;
    PluginNotifySink = nullptr;
    loadedPath_.clear();
}

int PluginSession::ClosePlugin() {
    FreeModule();
    const int previous = ActivePluginCommand;
    ActivePluginCommand = -1;
    if (frame_) frame_->HidePluginPanes();
    return previous;
}

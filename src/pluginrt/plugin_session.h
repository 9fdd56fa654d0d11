#pragma once

#include <QObject>
#include <QString>

#include "quorvane_plugin.h"

// The state of the running plug-in, held by the application object: at most
// one plug-in module is loaded at any time.
class PluginSession : public QObject {
    Q_OBJECT
public:
    PluginSession() = default;
    ~PluginSession() override { FreeModule(); }

    // The loaded plug-in module (a dlopen handle); null when none is loaded.
    void* LoadedPluginModule = nullptr;
    // The command id of the running plug-in's button; -1 when none.
    int ActivePluginCommand = -1;
    // -1, 0 or 1; changed by the page events the plug-in is told about.
    int PluginPageState = -1;
    // The notification object the plug-in registered; null when none.
    IPluginNotify* PluginNotifySink = nullptr;

    // Loads the module at `path` with local symbol binding, so that two
    // plug-ins' symbols never clash. On failure returns false and the loader's
    // reason.
    bool LoadModule(const QString& path, QString* reason);
    QString loadedPath() const { return loadedPath_; }
    // Whether the loaded module has the file name of `modulePath`. File names
    // compare without regard to letter case, as the packages' module names do
    // on every system they come from.
    bool RunsModuleNamed(const QString& modulePath) const;

    // Tells the sink OnDetach(0), announces moduleUnloading, frees the module
    // and forgets the sink.
    void FreeModule();
    // FreeModule, then no plug-in is active and pluginClosed is announced.
    // Returns the command that was active.
    int ClosePlugin();

signals:
    // The module is about to be freed: what the plug-in left in the studio's
    // windows must go now, while its code is still loaded.
    void moduleUnloading();
    // No plug-in runs any more; its panes can be hidden.
    void pluginClosed();

private:
    QString loadedPath_;
};

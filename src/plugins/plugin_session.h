#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "quorvane_plugin.h"
#include "ui/main_frame.h"

// The state of the running plug-in, held by the application object: at most
// one plug-in module is loaded at any time.
class PluginSession {
public:
    PluginSession() = default;
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;
    ~PluginSession() { FreeModule(); }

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

    // Tells the sink OnDetach(0), deletes what the plug-in left in the windows
    // it was given, frees the module and forgets the sink.
    void FreeModule();
    // FreeModule, then no plug-in is active and the plug-in panes are hidden.
    // Returns the command that was active.
    int ClosePlugin();

    // Remembers a window handed to the plug-in, whose children are the
    // plug-in's and must not outlive its code.
    void handedOut(QWidget* window);

    // The main window whose plug-in panes are hidden when the plug-in closes.
    void AttachFrame(CMainFrame* frame) { frame_ = frame; }

private:
    QPointer<CMainFrame> frame_;
    QString loadedPath_;
    QList<QPointer<QWidget>> handedOut_;
};

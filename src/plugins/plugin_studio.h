#pragma once

#include <QString>

class CExtensionInstaller;
class CMainFrame;
class CZDKMultiDocTemplate;
class CZDKPlugins;
class PluginEnvironment;
class PluginSession;

// What the plug-in runtime needs from the studio around it. The application
// object implements it and hands it to the runtime's objects when it builds them.
class PluginStudio {
public:
    virtual ~PluginStudio() = default;

    virtual PluginSession& pluginSession() = 0;
    virtual PluginEnvironment& pluginEnvironment() = 0;
    virtual CZDKPlugins& plugins() = 0;
    virtual CExtensionInstaller& extensionInstaller() = 0;
    // Null before the main window exists.
    virtual CMainFrame* mainWindow() const = 0;
    virtual CZDKMultiDocTemplate* docTemplate() const = 0;
    virtual QString GetCurrentSiteRoot() const = 0;
    virtual QString GetDefaultExtension() const = 0;
    // The "Manage Sites" dialog over the main window.
    virtual void ShowManageSites() = 0;
};

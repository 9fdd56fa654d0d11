#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/browser_list.h"
#include "core/desktop_browsers.h"
#include "core/settings_store.h"
#include "document/page_events.h"
#include "document/text_update.h"
#include "plugins/host_object.h"
#include "plugins/plugin_catalogue.h"
#include "plugins/plugin_studio.h"
#include "plugins/web_views.h"
#include "pluginrt/plugin_environment.h"
#include "pluginrt/plugin_faults.h"
#include "pluginrt/plugin_session.h"
#include "sites/sites.h"
#include "views/callback_manager.h"
#include "views/design_engine_binding.h"

class CBrowserBar;
class CBrowserPreview;
class CChildFrame;
class CMainFrame;
class CKestrovaDoc;
class CZDKMultiDocTemplate;
class CExtensionInstaller;
class PageRecovery;
class PluginNotifications;

// The application object: builds the studio's subsystems, wires them together
// and owns them with the other long-lived state (settings, sites).
// Exactly one exists while the studio runs; theApp() reaches it, and only
// main() and this folder use that.
class CKestrovaApp : public QObject, public PluginStudio {
    Q_OBJECT
public:
    CKestrovaApp();
    ~CKestrovaApp() override;

    // Start-up, opening the pages named on the command line; false ends the
    // program (also when pages were named and none of them opened).
    bool InitInstance(const QStringList& commandLinePages = {});
    // Shut-down after the main window has closed; returns the exit code.
    int ExitInstance();
    // Asked before the main window closes: false keeps the studio running.
    bool SaveAllModified();

    CZDKSettings& settings() { return settings_; }
    const CZDKSettings& settings() const { return settings_; }
    // The installer, with the list of installed extensions.
    CExtensionInstaller& extensionInstaller() override { return *extensionInstaller_; }

    // The document of the main window's active page window, or none.
    CKestrovaDoc* GetActiveDocument() const;
    CMainFrame* mainWindow() const override { return mainWindow_; }
    // The page documents and their windows (null before the main window exists).
    CZDKMultiDocTemplate* docTemplate() const override { return docTemplate_; }
    // The hub the page events go through.
    PageEvents& pageEvents() { return pageEvents_; }

    // Puts `text` into the active page as the program's own change (line breaks
    // made LF), refreshing its preview when asked.
    void ReplaceActivePageText(const QByteArray& text, bool refresh);
    // The deferred refresh run by the main window's timer 1.
    bool RefreshActivePreview();

    // Any of the three lists may be null.
    void GetEncodingList(QStringList* names, QStringList* descriptions,
                         QVector<uint32_t>* codePages) const;
    // -1 for an empty or unknown name; names compare lower-cased.
    int CharsetToCodePage(const QString& name) const;

    QByteArray GetLineBreak() const { return settings_.GetLineBreak(); }
    QString GetDefaultCharset() const { return settings_.encodeType.value(); }
    QString GetDefaultExtension() const override { return settings_.defaultDocumentExtension.value(); }
    bool SaveSettings();
    // Captures `frame`'s layout (null: the active page window) into the layout
    // settings in memory; the exit write stores them.
    void SaveChildLayout(const CChildFrame* frame);
    bool SetSiteName(const QString& name);

    // Runs the Preferences dialog on the category at `position` when it is one,
    // else on the one last used. OK stores and writes the settings, takes the
    // edited browser list and applies the line wrapping to every open editor.
    void ShowPreferences(int position = -1);

    // Shows the Plugin Manager; with package paths it installs those packages
    // first, one after the other, asking the usual questions.
    void ShowPluginManager(const QStringList& packages = {});
    // The same once the event loop runs (packages named on the command line).
    void InstallPackagesLater(const QStringList& packages);
    // Files handed over by a later start: opens the pages, installs the
    // packages and brings the main window forward.
    void OpenFiles(const QStringList& pages, const QStringList& packages);

    // The installed plug-ins as commands, and the state of the running one.
    CZDKPlugins& plugins() override { return plugins_; }
    PluginSession& pluginSession() override { return pluginSession_; }
    PluginEnvironment& pluginEnvironment() override { return pluginEnvironment_; }
    // The host object plug-ins reach as "ZDHost".
    CHost& host() { return host_; }
    DesignEngineBinding& designEngine() { return designEngine_; }
    // The design engine's callbacks (null before the main window exists).
    CCallbackManager* engineCallbacks() const { return engineCallbacks_.get(); }
    // Unloads the running plug-in; returns the command that was active.
    int ClosePlugin() { return pluginSession_.ClosePlugin(); }
    void KeepUnsavedPages() override;
    // Tests answer the question about a plug-in that stopped responding
    // themselves (an empty question restores the studio's own; set before InitInstance).
    static void SetHungPluginQuestion(PluginWatchdog::Question question);

    CZDKSites& sites() { return sites_; }
    QString GetCurrentSiteName() const { return sites_.GetCurrentSiteName(); }
    QString GetCurrentSiteRoot() const override { return sites_.GetCurrentSiteRoot(); }
    void ShowManageSites() override;
    // Runs the new-site flow over the main window; the new site becomes current.
    bool NewSite(QString* outName = nullptr);
    bool DuplicateSite(const QString& name, QString* outName = nullptr) {
        return sites_.DuplicateSite(name, outName);
    }

    // The browsers pages are previewed in, and the desktop's browser entries.
    BrowserList& browserList() { return browserList_; }
    const QList<DesktopBrowser>& desktopBrowsers() const { return desktopBrowsers_; }
    // "Browser list" into the list; a malformed value leaves it empty.
    void LoadBrowserList();
    bool SaveBrowserList();
    // Fills the list from the desktop's browsers.
    void DiscoverBrowsers();
    // The preview commands: F12, Ctrl+F12, the browser button, browser i.
    void PreviewInBrowser(int command);
    // After the browser list changed (the Preferences dialog's OK).
    void RebuildBrowserButton();
    // The browser button and menus of the main window (null before it exists).
    CBrowserBar* browserBar() const { return browserBar_; }

    // The product version, normalised ("1.0.3.0").
    static QString ProductVersion();
    // "1, 0, 3, 0" -> "1.0.3.0".
    static QString NormaliseVersion(QString raw);

    // Set while the program, not the user, changes an editor's text.
    TextUpdateCounter TextUpdateInProgress;
    // The design view's edit mode.
    int DesignEditMode = 0;

signals:
    // The Preferences dialog replaced the browser list (the tool bar's browser
    // button is rebuilt from it).
    void browserListChanged();

private:
    void InstallShippedPackagesOnNewVersion();
    void RestoreLastSession();
    void ReportHiveProblem();
    void LoadDesignEngine();
    bool CreateMainWindow();
    void OnRefreshTimer();
    void OnManageSites();
    void CreateBrowserCommands(CMainFrame& frame);
    // Guards the calls into plug-ins: the watchdog, the crash marker, the
    // unsaved pages kept before each call.
    void WatchPluginCalls();

    PageEvents pageEvents_;
    CZDKPlugins plugins_{*this};
    CZDKSettings settings_;
    std::unique_ptr<CExtensionInstaller> extensionInstaller_;
    SiteKeychain siteKeychain_;
    CZDKSites sites_{settings_.siteName, &siteKeychain_};
    CMainFrame* mainWindow_ = nullptr;
    PluginSession pluginSession_;
    CZDKMultiDocTemplate* docTemplate_ = nullptr;
    std::unique_ptr<PluginNotifications> pluginNotifications_;
    DesignEngineBinding designEngine_;
    std::unique_ptr<CCallbackManager> engineCallbacks_;
    CWebViews webViews_{designEngine_};
    CHost host_{*this};
    // A plug-in started before the engine has arrived waits for it.
    PluginEnvironment pluginEnvironment_{pluginSession_, &host_, [this] {
        LoadDesignEngine();
        return webViews_.available();
    }};
    BrowserList browserList_;
    QList<DesktopBrowser> desktopBrowsers_;
    CBrowserBar* browserBar_ = nullptr;  // owned by the main window
    std::unique_ptr<CBrowserPreview> browserPreview_;
    std::unique_ptr<PageRecovery> recovery_;
    std::unique_ptr<PluginWatchdog> watchdog_;
};

// The application object of the running studio (null before it exists).
CKestrovaApp* theApp();

/*
 * Builds and runs the studio's application object. The constructor registers it as theApp() and
 * hooks the installer to the main window and the plug-in list. InitInstance runs start-up in a
 * fixed order: link the design engine library on a thread, settle an interrupted extension
 * installation, install shipped packages, read settings and browsers, build the main window with
 * its page template, engine callbacks and browser commands, open the named pages, show the window,
 * restore the session, then start page recovery and plug-in guarding. The engine itself is loaded
 * by queued calls to LoadDesignEngine once the window is visible. Closing runs SaveAllModified,
 * ExitInstance and then the destructor.
 */
#include "app/kestrova_app.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "app/about_dialog.h"
#include "app/plugin_fault_report.h"
#include "core/session_restore.h"
#include "document/kestrova_doc.h"
#include "document/line_breaks.h"
#include "extensions/extension_installer.h"
#include "extensions/file_transaction.h"
#include "extensions/package_extraction.h"
#include "dialogs/plugin_manager.h"
#include "dialogs/preferences_dlg.h"
#include "platform/charsets.h"
#include "platform/prompts.h"
#include "platform/registry_hive.h"
#include "dialogs/manage_sites_dlg.h"
#include "dialogs/progress_dlg.h"
#include "dialogs/site_definition_dlg.h"
#include "plugins/plugin_notifications.h"
#include "pluginrt/plugin_order.h"
#include "publishui/browser_preview.h"
#include "publishui/testing_server_command.h"
#include "ui/browser_bar.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"
#include "ui/qt_prompts.h"
#include "platform/environment.h"
#include "views/child_frame.h"
#include "views/page_session.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"
#include "views/page_commands.h"
#include "views/page_recovery.h"

namespace {
// Set by the constructor; the destructor clears it only while it still points at the object being
// destroyed.
CKestrovaApp* runningApp = nullptr;
// Settings entry holding the product version whose shipped packages were last installed.
const QString kInitPluginsInstalled = QStringLiteral("Init Plugins Installed");
const QString kBrowserListEntry = QStringLiteral("Browser list");
// Empty unless a test sets it. WatchPluginCalls copies it during InitInstance, so a later change
// does not reach the running watchdog.
PluginWatchdog::Question hungPluginQuestion;
}  // namespace

CKestrovaApp* theApp() { return runningApp; }

// The installer gets a getter rather than the pointer, because mainWindow_ is still null here and
// is only set in CreateMainWindow.
CKestrovaApp::CKestrovaApp()
    : extensionInstaller_(std::make_unique<CExtensionInstaller>([this] { return mainWindow_; })),
      pluginNotifications_(std::make_unique<PluginNotifications>(*this, pageEvents_)) {
    runningApp = this;
    Prompts::setStandard(&qtPrompts());
    extensionInstaller_->setListener(&plugins_);
    extensionInstaller_->setProgressWindows(ProgressDlg::Windows());
}

CKestrovaApp::~CKestrovaApp() {
    // The watchdog and fault hooks are cleared before the plug-in module, the engine callbacks and
    // the windows are freed, and the template is deleted before the main window it was built on.
    watchdog_.reset();
    PluginFaults::SetBeforeCall({});
    PluginFaults::SetMarkerFolder({});
    recovery_.reset();  // a clean end: the recovery records go
    // The plug-in's windows live in the main window; it is told first.
    pluginSession_.FreeModule();
    engineCallbacks_.reset();
    delete docTemplate_;
    delete mainWindow_;
    if (runningApp == this) runningApp = nullptr;
}

QString CKestrovaApp::NormaliseVersion(QString raw) {
    // Commas become dots and spaces are dropped, so "2,1, 0" gives "2.1.0".
    return raw.replace(',', '.').remove(' ');
}

QString CKestrovaApp::ProductVersion() { return NormaliseVersion(QString::fromUtf8(QUORVANE_VERSION)); }

// Copies of the one charset table, in its order.
void CKestrovaApp::GetEncodingList(QStringList* names, QStringList* descriptions,
                                   QVector<uint32_t>* codePages) const {
    // Each requested list is cleared first, so index i of every list describes the same table
    // entry.
    if (names) names->clear();
    if (descriptions) descriptions->clear();
    if (codePages) codePages->clear();
    for (const EncodingEntry& entry : Charsets::encodingList()) {
        if (names) *names << entry.charset;
        if (descriptions) *descriptions << entry.description;
        if (codePages) *codePages << entry.codePage;
    }
}

int CKestrovaApp::CharsetToCodePage(const QString& name) const { return Charsets::codePageOf(name); }

// A settings file that had to be kept aside, or a settings folder that cannot
// be written, is reported once; the studio goes on with what it has in memory.
void CKestrovaApp::ReportHiveProblem() {
    const QString problem = RegistryHive::instance().takeLoadProblem();
    // An empty text means there is nothing to report.
    if (!problem.isEmpty())
        Prompts::current().message(mainWindow_, problem, {}, Prompts::Icon::Warning);
}

// The packages shipped beside the executable are installed once per product
// version; a failed installation is tried again at the next start.
void CKestrovaApp::InstallShippedPackagesOnNewVersion() {
    RegistryHive& hive = RegistryHive::instance();
    // A missing entry reads as an empty string.
    const QString installedFor = QString::fromUtf8(
        hive.readString(sectionPath({}), kInitPluginsInstalled).value_or(QByteArray()));
    const QString version = ProductVersion();
    // Returns when the recorded version matches, ignoring case, or when InstallShippedPackages
    // gives 0. In the second case the entry stays unwritten, so the next start tries again.
    if (installedFor.compare(version, Qt::CaseInsensitive) == 0 ||
        InstallShippedPackages(*extensionInstaller_) == 0)
        return;
    hive.writeString(sectionPath({}), kInitPluginsInstalled, version.toUtf8());
    // The plug-in order file is imported only after an installation has been recorded.
    PluginOrder::ImportOrderFile();
}

// Pages of the last session that have gone are skipped without a message.
void CKestrovaApp::RestoreLastSession() {
    // Restoring is true only while RestoreSession runs.
    docTemplate_->Restoring = true;
    PageSession session(*docTemplate_);
    RestoreSession(session);
    docTemplate_->Restoring = false;
}

bool CKestrovaApp::InitInstance(const QStringList& commandLinePages) {
    // The engine's library links on a thread while the window is built, and
    // the engine loads once both the library and the window are there.
    designEngine_.BeginLoad(Environment::programFolder() + kDesignEngineFile, [this] {
        // The queued call runs LoadDesignEngine on this object's thread, whichever thread reports
        // the finished link.
        QMetaObject::invokeMethod(this, &CKestrovaApp::LoadDesignEngine, Qt::QueuedConnection);
    });
    RegistryHive::instance().checkWritable();

    // Rolled back before leftover extraction folders are removed and the installed extensions are
    // loaded, so those extensions are read in their restored state.
    if (FileTransaction::recoverInterrupted())
        showMessage(QStringLiteral("The studio ended during an extension installation; the extensions "
                                   "are as they were before it."),
                    {}, Prompts::Icon::Information);
    RemoveLeftExtractionFolders();
    InstallShippedPackagesOnNewVersion();
    extensionInstaller_->extensions().LoadInstalled(false);

    settings_.ReadAll();
    desktopBrowsers_ = FindDesktopBrowsers();
    LoadBrowserList();
    // Discovery runs only when the stored list is empty, as on a first run or after a malformed
    // stored value.
    if (browserList_.names.isEmpty()) DiscoverBrowsers();

    // The page template is created in CreateMainWindow, so the pages can open only after it.
    if (!CreateMainWindow()) return false;
    sites_.LoadSites();
    int opened = 0;
    bool declined = false;  // a large page the user chose not to open
    for (const QString& page : commandLinePages) {
        bool declinedThis = false;
        opened += docTemplate_->OpenDocumentFile(page, &declinedThis) ? 1 : 0;
        declined = declined || declinedThis;
    }
    // Start-up fails only when pages were named, none opened and none was declined. Two missing
    // files end the program, but one declined large page keeps it running with no page open.
    if (!commandLinePages.isEmpty() && opened == 0 && !declined) return false;
    mainWindow_->showWithLayout();
    // Linked already (a first run's installation takes a while): the call it
    // asked for came too early. Waiting here instead would keep the window
    // from reaching the screen until the engine had started.
    if (designEngine_.linkFinished())
        QMetaObject::invokeMethod(this, &CKestrovaApp::LoadDesignEngine, Qt::QueuedConnection);
    // Runs once the window is shown.
    if (settings_.showLastOpenDocuments.value()) RestoreLastSession();
    // recovery_ must exist before WatchPluginCalls, which reads its folder for the crash marker.
    recovery_ = std::make_unique<PageRecovery>(*docTemplate_, Environment::dataFolder() + "Recovery/");
    recovery_->Start();
    WatchPluginCalls();
    recovery_->OfferAbandonedPages([this](const QStringList& folders) {
        // A true result from ReportPluginFaults rebuilds the plug-in catalogue.
        if (ReportPluginFaults(folders, mainWindow_)) plugins_.RebuildCatalogue();
    });
    connect(mainWindow_, &CMainFrame::filesDropped, this, [this](const QStringList& paths) {
        // Each dropped path is opened in turn; one that fails to open does not stop the rest.
        for (const QString& path : paths) docTemplate_->OpenDocumentFile(path);
    });
    mainWindow_->setAcceptDrops(true);
    // Reported once the main window is up, so the message has an owner to sit on.
    QMetaObject::invokeMethod(this, &CKestrovaApp::ReportHiveProblem, Qt::QueuedConnection);
    return true;
}

// A page opened before the engine was loaded is shown in it now, or the
// design view's notice says why there is none. Once only: a plug-in that
// asked for web views first has loaded it already.
void CKestrovaApp::LoadDesignEngine() {
    // Returns early when the library was not found, when an engine is loaded already, or when the
    // window is missing or not yet visible. This is why InitInstance queues a second call after
    // showing the window.
    if (!designEngine_.foundLibrary() || designEngine_.hasEngine() || !mainWindow_ || !mainWindow_->isVisible())
        return;
    designEngine_.Load(Environment::programFolder() + kDesignEngineFile, engineCallbacks_.get());
    // Only the active page's preview is refreshed.
    if (CKestrovaDoc* page = GetActiveDocument()) page->RefreshPreview();
}

bool CKestrovaApp::CreateMainWindow() {
    auto* frame = new CMainFrame;
    // Set first, so the installer's getter and the handlers below see the new window.
    mainWindow_ = frame;
    frame->setHandler(Cmd::AppAbout, [frame] {
        // A modal dialog on the stack, built afresh for each use of the command.
        CAboutDlg about(ProductVersion(), frame);
        about.exec();
    });
    frame->setHandler(Cmd::NewSite, [this] { NewSite(); });
    // Unlike RefreshActivePreview, this reload does not check whether the engine is busy.
    frame->setHandler(Cmd::ViewRefresh, [this] {  // busy or not
        if (CKestrovaDoc* page = GetActiveDocument()) page->ReloadPreview();
    });
    frame->setHandler(Cmd::ManageSites, [this] { OnManageSites(); });
    frame->setHandler(Cmd::Preferences, [this] { ShowPreferences(); });
    frame->action(Cmd::ManageSites)->setStatusTip(QStringLiteral("Manage existing sites"));
    frame->setHandler(Cmd::UpdateTestingServer, [this] {
        if (CKestrovaDoc* page = GetActiveDocument()) UpdateTestingServer(page->GetPathName(), sites_, mainWindow_);
    });
    // Created before docTemplate_ exists; its callback to GetActiveDocument returns null until
    // then.
    CreateBrowserCommands(*frame);
    connect(&pluginSession_, &PluginSession::pluginClosed, frame, &CMainFrame::HidePluginPanes);
    plugins_.AttachToFrame();
    frame->setHandler(Cmd::ManagePlugins, [this] { ShowPluginManager(); });
    plugins_.RebuildCatalogue();
    connect(frame, &CMainFrame::closeRequested, this,
            [this](bool* accept) { *accept = SaveAllModified(); });
    docTemplate_ = new CZDKMultiDocTemplate(
        frame, PageServices{settings_, sites_, pageEvents_, TextUpdateInProgress, DesignEditMode,
                            designEngine_});
    // Needs docTemplate_, so it comes after it; LoadDesignEngine passes this pointer to the
    // engine.
    engineCallbacks_ = std::make_unique<CCallbackManager>(*docTemplate_);
    ConnectPageCommands(*frame, *docTemplate_);
    connect(frame, &CMainFrame::refreshDue, this, &CKestrovaApp::OnRefreshTimer);
    connect(frame, &CMainFrame::activationChanged, this, [this](bool active, bool minimized) {
        // The active and minimized states are passed to the engine as 1 or 0.
        designEngine_.Activate(active ? 1 : 0, nullptr, minimized ? 1 : 0);
    });
    return true;
}

CKestrovaDoc* CKestrovaApp::GetActiveDocument() const {
    return docTemplate_ ? docTemplate_->ActiveDocument() : nullptr;
}

bool CKestrovaApp::SaveAllModified() {
    // The plug-in is closed and the layout captured before the pages are asked about. Without a
    // template there is nothing to save, and the close goes ahead.
    ClosePlugin();
    SaveChildLayout(nullptr);
    if (!docTemplate_) return true;
    const bool close = docTemplate_->SaveAllModified();
    SaveSession(PageSession(*docTemplate_));  // whatever the user answered
    return close;
}

void CKestrovaApp::KeepUnsavedPages() {
    // Does nothing while recovery_ is null, which is the case before InitInstance creates it and
    // after the destructor resets it.
    if (recovery_) recovery_->SaveNow();
}

void CKestrovaApp::SetHungPluginQuestion(PluginWatchdog::Question question) {
    hungPluginQuestion = std::move(question);
}

void CKestrovaApp::WatchPluginCalls() {
    PluginFaults::InstallCrashHandlers();
    PluginFaults::SetMarkerFolder(recovery_->folder());
    // Before each plug-in call, the unsaved pages are kept through recovery_.
    PluginFaults::SetBeforeCall([this] { KeepUnsavedPages(); });
    PluginWatchdog::Question ask = hungPluginQuestion;
    // Without a test question, the default passes the program's own file path, the plug-in and the
    // stillStuck check to AskInProcess.
    if (!ask)
        ask = [program = QCoreApplication::applicationFilePath()](const QString& plugin,
                                                                 const std::function<bool()>& stillStuck) {
            return AskInProcess(program, plugin, stillStuck);
        };
    watchdog_ = std::make_unique<PluginWatchdog>(std::move(ask));
}

void CKestrovaApp::ReplaceActivePageText(const QByteArray& text, bool refresh) {
    if (docTemplate_) docTemplate_->ReplaceActivePageText(text, refresh);
}

void CKestrovaApp::OnRefreshTimer() {
    CKestrovaDoc* document = GetActiveDocument();
    // Refreshes when either flag is false: a current preview whose design is out of sync is
    // refreshed too.
    if (document && !(document->PreviewCurrent && document->DesignInSync)) RefreshActivePreview();
}

// Without a loaded design engine, or while it is busy, nothing is refreshed and
// no new timer is started.
bool CKestrovaApp::RefreshActivePreview() {
    // The scope marks a program text update for the whole call, including RefreshPreview.
    TextUpdateCounter::Scope update(TextUpdateInProgress);
    CKestrovaDoc* document = GetActiveDocument();
    const bool refresh = document && designEngine_.isLoaded() && !designEngine_.IsEngineBusy();
    if (refresh) {
        document->RefreshPreview();
        // Only PreviewCurrent is set; DesignInSync is left as it is.
        document->PreviewCurrent = true;
    }
    return refresh;
}

int CKestrovaApp::ExitInstance() {
    // The layout is captured again before the exit values are written, so the write includes it;
    // the engine is unloaded last.
    SaveChildLayout(nullptr);
    settings_.WriteExitValues();
    designEngine_.Unload();
    return 0;
}

bool CKestrovaApp::SaveSettings() {
    // Both writes go into one batch. The &= still runs SaveBrowserList after a failed preference
    // write, and the result is true only when the commit and both writes succeeded.
    RegistryBatch batch(RegistryHive::instance());
    bool ok = settings_.WritePreferenceValues();
    ok &= SaveBrowserList();
    return batch.commit() && ok;
}

void CKestrovaApp::LoadBrowserList() {
    CZDKSettingValueBinary stored(kBrowserListEntry);
    stored.Read(kSettingsSection);
    ReadBrowserList(stored.bytes(), browserList_);
}

bool CKestrovaApp::SaveBrowserList() {
    CZDKSettingValueBinary stored(kBrowserListEntry);
    const QByteArray bytes = BrowserListBytes(browserList_);
    stored.SetBytes(bytes.constData(), uint32_t(bytes.size()));
    return stored.Write(kSettingsSection);
}

void CKestrovaApp::DiscoverBrowsers() {
    QString buttonBrowser = settings_.selectedButtonBrowser.value();
    // The selected button browser goes through a local copy, and whatever value that copy holds
    // afterwards becomes the setting.
    browserList_ = ::DiscoverBrowsers(desktopBrowsers_, buttonBrowser);
    settings_.selectedButtonBrowser.setValue(buttonBrowser);
}

void CKestrovaApp::CreateBrowserCommands(CMainFrame& frame) {
    // Not deleted by this object; the main window owns it.
    browserBar_ = new CBrowserBar(frame, browserList_, settings_.selectedButtonBrowser, desktopBrowsers_,
                                  [this](int command) { PreviewInBrowser(command); });
    browserPreview_ = std::make_unique<CBrowserPreview>(BrowserPreviewServices{
        browserList_, settings_.selectedButtonBrowser, desktopBrowsers_, pageEvents_, sites_,
        [this] { return GetActiveDocument(); },
        [this](const QString& application) { browserBar_->SelectButtonBrowser(application); }, &frame});
    connect(&frame, &CMainFrame::preferencesRequested, this, &CKestrovaApp::ShowPreferences);
    // ShowPreferences emits this after taking the dialog's list, which rebuilds the browser
    // button.
    connect(this, &CKestrovaApp::browserListChanged, this, &CKestrovaApp::RebuildBrowserButton);
}

void CKestrovaApp::PreviewInBrowser(int command) {
    if (browserPreview_) browserPreview_->PreviewInBrowser(command);
}

void CKestrovaApp::RebuildBrowserButton() {
    if (browserBar_) browserBar_->RebuildBrowserButton();
}

void CKestrovaApp::SaveChildLayout(const CChildFrame* frame) {
    // A null frame means the active page window; when there is none, nothing is stored.
    if (!frame && docTemplate_) frame = docTemplate_->ActivePageWindow();
    if (frame) frame->StoreLayout(settings_);
}

void CKestrovaApp::ShowPluginManager(const QStringList& packages) {
    CPluignInstallDlg manager(plugins_, *extensionInstaller_, mainWindow_);
    manager.SetExtensionList(&extensionInstaller_->extensions());
    // Installed from inside the dialog's loop, so the manager is on screen under
    // the installer's questions and shows the result.
    if (!packages.isEmpty())
        QTimer::singleShot(0, &manager, [&manager, packages] {
            for (const QString& package : packages) manager.InstallPackageFile(package);
        });
    manager.exec();
}

void CKestrovaApp::InstallPackagesLater(const QStringList& packages) {
    // Deferred into the event loop; the package list is copied into the lambda.
    QTimer::singleShot(0, this, [this, packages] { ShowPluginManager(packages); });
}

void CKestrovaApp::OpenFiles(const QStringList& pages, const QStringList& packages) {
    if (docTemplate_)
        for (const QString& page : pages) docTemplate_->OpenDocumentFile(page);
    if (!packages.isEmpty()) InstallPackagesLater(packages);
    if (!mainWindow_) return;
    // Clears only the minimized bit, so a maximized window comes back maximized.
    if (mainWindow_->isMinimized()) mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void CKestrovaApp::ShowPreferences(int position) {
    QStringList charsets;
    QStringList descriptions;
    GetEncodingList(&charsets, &descriptions, nullptr);
    CZDKPreferencesDlg dialog(settings_, browserList_, charsets, descriptions, position, mainWindow_);
    // Cancel leaves the settings and the browser list untouched.
    if (dialog.exec() != QDialog::Accepted) return;
    browserList_ = dialog.browsers();
    emit browserListChanged();
    if (!SaveSettings())
        Prompts::current().message(mainWindow_,
                                   QStringLiteral("The preferences could not be written to ") +
                                       Environment::registryFilePath(),
                                   {}, Prompts::Icon::Warning);
    // The wrapping is applied even when writing the settings failed; a nonzero setting turns it
    // on.
    if (docTemplate_) docTemplate_->ApplyWordWrap(settings_.automaticWrapping.value() != 0);
}

bool CKestrovaApp::SetSiteName(const QString& name) { return sites_.SetSiteName(name); }

bool CKestrovaApp::NewSite(QString* outName) {
    return sites_.NewSite(SiteDefinitionEditor(mainWindow_, sites_), outName);
}

void CKestrovaApp::ShowManageSites() { ::ShowManageSites(sites_, mainWindow_); }

void CKestrovaApp::OnManageSites() {
    // The two events bracket the modal dialog, so listeners see its start and its end.
    emit pageEvents_.manageSitesStarting();
    ShowManageSites();
    emit pageEvents_.manageSitesFinished();
}

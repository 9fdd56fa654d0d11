/*
 * Keeps the plug-in catalogue: one checkable action for each installed extension that is not held
 * off, plus a development plug-in when its folder is set. Each action carries a command id counted
 * from kFirstCommand. The actions go on the plug-ins bar, and the Plugins menu is refilled from
 * them each time it opens. The session's ActivePluginCommand decides which action is checked.
 * Pressing a button closes the running plug-in, then runs the pressed one unless it was the one
 * running, so a second press turns it off.
 */
#include "plugins/plugin_catalogue.h"

#include <QAction>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolBar>

#include "extensions/development_plugin.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "pluginrt/held_off_plugins.h"
#include "pluginrt/plugin_session.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"

namespace {

QString dataFolderWithoutSlash() {
    QString folder = Environment::dataFolder();
    if (folder.endsWith('/')) folder.chop(1);
    return folder;
}

}  // namespace

CZDKPlugins::CZDKPlugins(PluginStudio& studio) : studio_(studio) {}

QAction* CZDKPlugins::ManageAction() const {
    CMainFrame* frame = studio_.mainWindow();
    return frame ? frame->action(Cmd::ManagePlugins) : nullptr;
}

CZDKPlugins::~CZDKPlugins() = default;

void CZDKPlugins::BuildCatalogue(const QList<PluginDescription>& entries) {
    const QString folder = dataFolderWithoutSlash();
    HeldOffPlugins::DropStale();
    for (const PluginDescription& entry : entries)
        if (!HeldOffPlugins::IsHeldOff(folder + entry.dll)) AddItem(folder + entry.dll, folder + entry.icon, entry);
    if (!developmentFolder_.isEmpty()) AddDevelopmentPlugin();
    ArrangeBar();
    UpdateEnabled();
}

void CZDKPlugins::AddItem(const QString& module, const QString& icon, const PluginDescription& entry) {
    // FindItem matches on this id, and ActivePluginCommand stores it while the plug-in runs.
    const int id = kFirstCommand + count();
    auto item = std::make_unique<CZDKPluginItem>(module, icon, entry.name, id, studio_);
    item->action()->setStatusTip(entry.description);
    // Toggled rather than triggered: assistive technology's "Toggle" checks a
    // button without triggering it, and must run the plug-in too.
    connect(item->action(), &QAction::toggled, this, [this, id] {
        // settingChecks_ is set while CheckPluginButton changes check states, so those changes run
        // nothing; a user's check and uncheck both reach OnPluginCommand.
        if (!settingChecks_) OnPluginCommand(id);
    });
    items_.push_back(std::move(item));
}

void CZDKPlugins::AddDevelopmentPlugin() {
    const DevelopmentPlugin plugin = ReadDevelopmentPlugin(developmentFolder_);
    if (!plugin.problem.isEmpty()) {
        // A development plug-in with a problem is reported and left out, and the rest of the
        // catalogue is still built.
        Prompts::current().message(studio_.mainWindow(), plugin.problem, {}, Prompts::Icon::Error);
        return;
    }
    AddItem(plugin.module, plugin.icon, plugin.entry);
}

void CZDKPlugins::RebuildCatalogue() {
    // A catalogue that was not cleared first would list everything twice.
    ClearCatalogue();
    BuildCatalogue(studio_.extensionInstaller().extensions().entries());
}

void CZDKPlugins::extensionsChanged() {
    RebuildCatalogue();
    RecheckActiveButton();
}

int CZDKPlugins::ClearCatalogue() {
    items_.clear();  // each item deletes its action, which leaves the bar
    ArrangeBar();
    // Always 1; PrepareCatalogueChange returns it as its own result.
    return 1;
}

// Plug-in buttons first, in catalogue order, then a separator when there is
// a plug-in, then "Manage Plugins...".
void CZDKPlugins::ArrangeBar() {
    if (!bar_) return;
    delete separator_;
    bar_->clear();
    for (const auto& item : items_) bar_->addAction(item->action());
    if (!items_.empty()) separator_ = bar_->addSeparator();
    // "Manage Plugins..." is added even when there are no plug-ins, and then with no separator.
    if (QAction* manage = ManageAction()) bar_->addAction(manage);
}

void CZDKPlugins::AttachToFrame() {
    CMainFrame* frame = studio_.mainWindow();
    if (!frame) return;
    bar_ = frame->pluginsBar();
    ArrangeBar();
    if (QMenu* menu = frame->menuNamed(QStringLiteral("Plugins"))) {
        connect(menu, &QMenu::aboutToShow, this, [this, frame, menu] {
            // Every entry except the stub is removed each time the menu opens, so the menu is
            // rebuilt from the current items.
            for (QAction* entry : menu->actions())
                if (entry->data().toInt() != Cmd::PluginsStub) menu->removeAction(entry);
            if (QAction* stub = frame->action(Cmd::PluginsStub)) stub->setVisible(false);
            // Plug-in entries appear only while a page's menu is shown; otherwise the menu holds
            // only the hidden stub.
            if (frame->showsPageMenu()) FillPluginsMenu(menu);
        });
    }
    // The signal's own argument: the frame may already be going when it comes.
    connect(frame, &CMainFrame::pageMenuShown, this, &CZDKPlugins::SetCommandsEnabled);
    UpdateEnabled();
}

// Plug-in commands are available while a page is open (one of them is always
// the active page, whether or not the main window has the focus).
void CZDKPlugins::UpdateEnabled() {
    CMainFrame* frame = studio_.mainWindow();
    SetCommandsEnabled(frame && frame->showsPageMenu());
}

void CZDKPlugins::SetCommandsEnabled(bool pageActive) {
    for (const auto& item : items_) item->action()->setEnabled(pageActive);
}

void CZDKPlugins::FillPluginsMenu(QMenu* popup) const {
    for (const auto& item : items_) popup->addAction(item->action());
    if (!items_.empty()) popup->addSeparator();
    if (QAction* manage = ManageAction()) popup->addAction(manage);
}

CZDKPluginItem* CZDKPlugins::FindItem(int id) const {
    for (const auto& item : items_)
        if (item->commandId() == id) return item.get();
    return nullptr;
}

CZDKPluginItem* CZDKPlugins::CurrentItem() const {
    const int active = studio_.pluginSession().ActivePluginCommand;
    // An id that is not in the catalogue also gives null, just as -1 does.
    return active == -1 ? nullptr : FindItem(active);
}

bool CZDKPlugins::CheckPluginButton(int id) {
    const CZDKPluginItem* before = CurrentItem();
    studio_.pluginSession().ActivePluginCommand = id;
    // Restored when the function returns, so the toggled signals fired by setChecked do not
    // re-enter OnPluginCommand.
    const QScopedValueRollback<bool> settingChecks(settingChecks_, true);
    for (const auto& item : items_) item->action()->setChecked(item->commandId() == id);
    // Compares items rather than ids, so an id absent from the catalogue counts as none.
    return before != CurrentItem();
}

void CZDKPlugins::RecheckActiveButton() {
    const int active = studio_.pluginSession().ActivePluginCommand;
    // After a rebuild, the running plug-in's button is checked again, as long as its id is still
    // in the catalogue.
    if (FindItem(active)) CheckPluginButton(active);
}

void CZDKPlugins::OnPluginCommand(int id) {
    const CZDKPluginItem* before = CurrentItem();
    // Closing first means any press stops the running plug-in; a press on the running plug-in's
    // own button leaves nothing running.
    studio_.pluginSession().ClosePlugin();
    CZDKPluginItem* pressed = FindItem(id);
    if (pressed && pressed != before) {
        CheckPluginButton(id);
        pressed->Run();
    }
    // When no plug-in remains active, because the pressed button was the running one or Run did
    // not keep it active, every button is unchecked.
    if (!CurrentItem()) CheckPluginButton(-1);
}

int CZDKPlugins::PrepareCatalogueChange(int index) {
    PluginSession& session = studio_.pluginSession();
    const CExtensionList& installed = studio_.extensionInstaller().extensions();
    // -1 always closes the running plug-in. Otherwise it closes only for an index in range whose
    // module has the running module's file name; any other index only clears the catalogue.
    const bool close = index == -1 || (index >= 0 && index < installed.size() &&
                                       session.RunsModuleNamed(installed.at(index).dll));
    if (close) session.ClosePlugin();
    return ClearCatalogue();
}

#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "extensions/extension_installer.h"
#include "extensions/plugin_description.h"
#include "plugins/plugin_item.h"
#include "plugins/plugin_studio.h"

class QMenu;
class QToolBar;

// The installed plug-ins as commands: one button on the Plugins bar and one
// Plugins menu entry each, with ids from 313 in catalogue order, followed by
// "Manage Plugins...". Keeps the running plug-in's button checked, and closes
// the running plug-in before its extension's files change.
class CZDKPlugins : public QObject, public ExtensionChangeListener {
    Q_OBJECT
public:
    static constexpr int kFirstCommand = 313;

    explicit CZDKPlugins(PluginStudio& studio);
    ~CZDKPlugins() override;

    // The installed plug-ins' commands, then the one of the development folder.
    void BuildCatalogue(const QList<PluginDescription>& entries);
    // An unpacked plug-in, run from its folder (where its manifest lies, and
    // the files it names) after the installed ones, and never installed.
    void SetDevelopmentFolder(const QString& folder) { developmentFolder_ = folder; }
    // Builds the catalogue anew from the installed extensions.
    void RebuildCatalogue();
    // Removes every plug-in command and button; returns 1.
    int ClearCatalogue();

    CZDKPluginItem* FindItem(int id) const;
    // The running plug-in's item, or null.
    CZDKPluginItem* CurrentItem() const;
    int count() const { return static_cast<int>(items_.size()); }
    PluginSession& session() { return studio_.pluginSession(); }
    CZDKPluginItem* item(int index) const { return items_.at(index).get(); }

    // Makes `id` the active command (-1: none), checks only its button;
    // returns whether the checked button changed.
    bool CheckPluginButton(int id);
    // Checks the running plug-in's button again after a rebuild.
    void RecheckActiveButton();
    // A plug-in's button or menu entry was chosen.
    void OnPluginCommand(int id);
    // Before the installed extensions change: closes the running plug-in before
    // an installation (`index` -1), or before the removal of the extension at
    // `index` when the loaded module has the file name of its plug-in; then
    // clears the catalogue. Returns 1.
    int PrepareCatalogueChange(int index);

    void extensionAboutToChange(int index) override { PrepareCatalogueChange(index); }
    void extensionsChanged() override;

    // Appends the plug-in entries, a separator when there is one, and
    // "Manage Plugins...".
    void FillPluginsMenu(QMenu* popup) const;
    // Puts the buttons on the Plugins bar and keeps the Plugins menu filled.
    void AttachToFrame();

private:
    void AddItem(const QString& module, const QString& icon, const PluginDescription& entry);
    void AddDevelopmentPlugin();
    void ArrangeBar();
    void UpdateEnabled();
    void SetCommandsEnabled(bool pageActive);

    QAction* ManageAction() const;

    PluginStudio& studio_;
    std::vector<std::unique_ptr<CZDKPluginItem>> items_;
    QPointer<QToolBar> bar_;
    QPointer<QAction> separator_;
    bool settingChecks_ = false;  // the buttons' checks are being set, not pressed
    QString developmentFolder_;
};

/*
 * Builds a plug-in's checkable action, tagged with its command id for the catalogue, and runs the
 * plug-in through a modal dialog, after which the panes and the active page's preview are brought
 * up to date.
 */
#include "plugins/plugin_item.h"

#include <QAction>
#include <QPixmap>

#include "document/kestrova_doc.h"
#include "plugins/plugin_catalogue.h"
#include "plugins/plugin_env.h"
#include "ui/main_frame.h"
#include "views/doc_template.h"

CZDKPluginItem::CZDKPluginItem(QString dllPath, QString iconPath, QString name, int commandId,
                               PluginStudio& studio)
    : dllPath_(std::move(dllPath)),
      iconPath_(std::move(iconPath)),
      name_(std::move(name)),
      commandId_(commandId),
      action_(new QAction(name_)),
      studio_(studio) {
    action_->setData(commandId_);
    action_->setCheckable(true);
    action_->setToolTip(name_);
    const QPixmap icon(iconPath_);
    if (!icon.isNull()) action_->setIcon(icon);
}

CZDKPluginItem::~CZDKPluginItem() { delete action_; }

int CZDKPluginItem::Run() {
    CMainFrame* frame = studio_.mainWindow();
    {
        CPluginEnv env(dllPath_, studio_, frame);
        env.exec();
    }
    // Read after the dialog has been destroyed: if the plug-in was unloaded there is no current
    // item, and the panes are given an empty name.
    const CZDKPluginItem* running = studio_.plugins().CurrentItem();
    if (frame) frame->RefreshPaneCaptions(running ? running->name() : QString());
    CZDKMultiDocTemplate* pages = studio_.docTemplate();
    if (CKestrovaDoc* page = pages ? pages->ActiveDocument() : nullptr) page->RefreshPreview();
    return 1;
}

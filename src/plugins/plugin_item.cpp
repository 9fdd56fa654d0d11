#include "plugins/plugin_item.h"

#include <QAction>
#include <QPixmap>

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "plugins/plugin_catalogue.h"
#include "plugins/plugin_env.h"
#include "ui/main_frame.h"

CZDKPluginItem::CZDKPluginItem(QString dllPath, QString iconPath, QString name, int commandId)
    : dllPath_(std::move(dllPath)),
      iconPath_(std::move(iconPath)),
      name_(std::move(name)),
      commandId_(commandId),
      action_(new QAction(name_)) {
    action_->setData(commandId_);
    action_->setCheckable(true);
    action_->setToolTip(name_);
    const QPixmap icon(iconPath_);
    if (!icon.isNull()) action_->setIcon(icon);
}

CZDKPluginItem::~CZDKPluginItem() { delete action_; }

int CZDKPluginItem::Run() {
    CMainFrame* frame = theMainFrame();
    {
        CPluginEnv env(dllPath_, frame);
        env.exec();
    }
    const CZDKPluginItem* running = theApp()->plugins().CurrentItem();
    if (frame) frame->RefreshPaneCaptions(running ? running->name() : QString());
    if (CKestrovaDoc* page = theApp()->GetActiveDocument()) page->RefreshPreview();
    return 1;
}

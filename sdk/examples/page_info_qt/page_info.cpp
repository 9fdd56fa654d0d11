// A resident plug-in: a label in the "Menu Structure" pane tells how long the
// page and its selection are, and follows the page while the plug-in stays
// loaded. It deletes its widgets when the studio unloads it.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include <quorvane/quorvane_plugin.h>

namespace {

MMEvaluateExpression evaluate = nullptr;
IHost* host = nullptr;
QPointer<QWidget> panel;  // our widgets, in the studio's pane
QLabel* summary = nullptr;

void showPage() {
    if (!summary) return;
    int start = 0, end = 0;
    host->vtbl->GetSelection(host, &start, &end);
    summary->setText(QStringLiteral("%1 bytes, %2 selected")
                         .arg(std::strlen(host->vtbl->GetPageText(host)))
                         .arg(end - start));
}

// The studio's notifications: read the page again, and go when told.
void onDetach(IPluginNotify*, int reason) {
    if (reason == ZD_DETACH_UNLOADING) {
        delete panel;
        summary = nullptr;
    }
}
void onBeforePageChange(IPluginNotify*, int) {}
void onPageSync(IPluginNotify*) { showPage(); }

const IPluginNotifyVtbl notifyTable = {nullptr, onDetach, onBeforePageChange, onPageSync};
IPluginNotify notify = {&notifyTable};

int openDialog(void*, void*, unsigned, MMValue*, MMValue* result) {
    MMValue value = 0;
    evaluate(nullptr, nullptr, "ZDHost", 0, nullptr, 0, &value);
    host = reinterpret_cast<IHost*>(value);
    IHostContainers* containers = host->vtbl->GetContainers(host);
    auto* pane = static_cast<QWidget*>(containers->vtbl->GetStructurePane(containers));
    if (!pane) return 0;
    panel = new QWidget(pane);
    auto* layout = new QVBoxLayout(panel);
    summary = new QLabel(panel);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), panel);
    QObject::connect(refresh, &QPushButton::clicked, showPage);
    layout->addWidget(summary);
    layout->addWidget(refresh);
    layout->addStretch();
    if (!pane->layout()) (new QVBoxLayout(pane))->setContentsMargins(0, 0, 0, 0);
    pane->layout()->addWidget(panel);
    panel->show();
    host->vtbl->SetNotifySink(host, &notify);
    showPage();
    *result = ZD_INT_TO_VALUE(-1);  // stay loaded
    return 1;
}

}  // namespace

extern "C" {

ZD_PLUGIN_DECLARE_ABI()

ZD_PLUGIN_EXPORT int MM_InitWrapper(MMEnvTable* table, unsigned) {
    evaluate = reinterpret_cast<MMEvaluateExpression>(table->slot[ZD_ENV_EVALUATE_EXPRESSION]);
    auto registerFunction = reinterpret_cast<MMRegisterFunction>(table->slot[ZD_ENV_REGISTER_FUNCTION]);
    registerFunction(nullptr, ZD_OPEN_DIALOG_NAME, openDialog, 0);
    return 1;
}

}  // extern "C"

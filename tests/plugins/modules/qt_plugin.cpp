// A plug-in built with Qt: puts a menu tree into "Menu Structure", a form into
// "Menu Settings" and a rendered menu into the page's "Menu Preview", stays
// resident, and records every notification it receives in the file named by
// QUORVANE_TEST_PLUGIN_LOG.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "quorvane_plugin.h"

namespace {

// Opens the log afresh for each line so nothing is left buffered between calls. If the variable is
// unset, the open fails and the line is dropped.
void note(const QByteArray& line) {
    QFile log(QString::fromLocal8Bit(qgetenv("QUORVANE_TEST_PLUGIN_LOG")));
    if (log.open(QIODevice::Append)) log.write("qt: " + line + '\n');
}

// QPointer goes null if the host deletes a parent first, and deleting a null pointer does nothing,
// so deleteWidgets can run at any time.
QPointer<QWidget> structure, settings, preview;

void deleteWidgets() {
    delete structure;
    delete settings;
    delete preview;
}

// Gives `parent` a layout when it has none and puts `child` into it.
void place(QWidget* parent, QWidget* child) {
    // A QVBoxLayout built with a parent installs itself on that parent, so the second call finds
    // it.
    if (!parent->layout()) new QVBoxLayout(parent);
    parent->layout()->addWidget(child);
}

QWidget* makeStructure(QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setAccessibleName(QStringLiteral("Menu items"));
    tree->setHeaderLabel(QStringLiteral("Menu items"));
    // Only "Products" gets children, giving a tree of three top items with two under the middle
    // one.
    for (const char* top : {"Home", "Products", "Contact"}) {
        auto* item = new QTreeWidgetItem(tree, {QString::fromUtf8(top)});
        if (qstrcmp(top, "Products") == 0)
            for (const char* sub : {"Lamps", "Chairs"}) new QTreeWidgetItem(item, {QString::fromUtf8(sub)});
    }
    tree->expandAll();
    return tree;
}

QWidget* makeSettings(QWidget* parent) {
    auto* form = new QWidget(parent);
    auto* layout = new QFormLayout(form);
    auto* name = new QLineEdit(QStringLiteral("Main menu"), form);
    auto* orientation = new QComboBox(form);
    orientation->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    layout->addRow(QStringLiteral("Menu name"), name);
    layout->addRow(QStringLiteral("Orientation"), orientation);
    layout->addRow(new QCheckBox(QStringLiteral("Open submenus on hover"), form));
    return form;
}

QWidget* makePreview(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAccessibleName(QStringLiteral("Menu preview"));
    label->setText(QStringLiteral(
        "<table cellspacing=4><tr>"
        "<td bgcolor=#335599><font color=white>&nbsp;Home&nbsp;</font></td>"
        "<td bgcolor=#335599><font color=white>&nbsp;Products&nbsp;</font></td>"
        "<td bgcolor=#335599><font color=white>&nbsp;Contact&nbsp;</font></td>"
        "</tr></table>"));
    return label;
}

// Only the unloading reason deletes the widgets placed in host windows; every other reason is just
// logged.
void OnDetach(IPluginNotify*, int reason) {
    note("detach " + QByteArray::number(reason));
    if (reason == ZD_DETACH_UNLOADING) deleteWidgets();
}

void OnBeforePageChange(IPluginNotify*, int value) {
    note("before page change " + QByteArray::number(value));
}

void OnPageSync(IPluginNotify*) { note("page sync"); }

// The first slot is left null; the next three receive detach, before-page-change and page-sync.
const IPluginNotifyVtbl kRecorderTable = {nullptr, &OnDetach, &OnBeforePageChange, &OnPageSync};
IPluginNotify recorder = {&kRecorderTable};

MMEvaluateExpression evaluate;

// Finds the host through the evaluator, then fills each host window that exists. A null window is
// skipped and its slot keeps its old value.
int OpenDialog(void*, void*, unsigned, MMValue*, MMValue* result) {
    MMValue value = 0;
    evaluate(nullptr, nullptr, "ZDHost", 0, nullptr, 0, &value);
    auto* host = reinterpret_cast<IHost*>(value);
    IHostContainers* containers = host->vtbl->GetContainers(host);
    struct Target {
        void* (*window)(IHostContainers*);
        QWidget* (*make)(QWidget*);
        QPointer<QWidget>* slot;
    };
    const Target targets[] = {{containers->vtbl->GetStructurePane, &makeStructure, &structure},
                              {containers->vtbl->GetSettingsPane, &makeSettings, &settings},
                              {containers->vtbl->GetPreviewWindow, &makePreview, &preview}};
    for (const Target& target : targets) {
        auto* parent = static_cast<QWidget*>(target.window(containers));
        if (!parent) continue;
        *target.slot = target.make(parent);
        place(parent, *target.slot);
    }
    // Registering the recorder is what later routes detach and page notifications into the log.
    host->vtbl->SetNotifySink(host, &recorder);
    note("open");
    *result = ZD_INT_TO_VALUE(-1);
    return 1;
}

}  // namespace

// Keeps the evaluator for OpenDialog and registers it under ZD_OPEN_DIALOG_NAME; the size argument
// is ignored.
extern "C" ZD_PLUGIN_EXPORT int MM_InitWrapper(MMEnvTable* table, unsigned) {
    evaluate = reinterpret_cast<MMEvaluateExpression>(table->slot[ZD_ENV_EVALUATE_EXPRESSION]);
    auto add = reinterpret_cast<MMRegisterFunction>(table->slot[ZD_ENV_REGISTER_FUNCTION]);
    add(nullptr, ZD_OPEN_DIALOG_NAME, &OpenDialog, 0);
    return 1;
}

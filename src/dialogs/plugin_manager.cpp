/*
 * Lists the extensions handed in through SetExtensionList as name and version rows, valid entries
 * first and broken ones after. A row below the list's size is therefore a valid entry, and a
 * higher row is the broken entry at the row minus that size. Install, Remove and the moves go
 * through CExtensionInstaller or PluginOrder. Install and Remove then pass the installer's integer
 * result to AfterChange, which refreshes the catalogue and rows, and to ReportResult, which tells
 * the user. In that result, 1 means success and -1 means there is nothing to report. A move
 * rewrites the order, rebuilds the catalogue and keeps the running plug-in's command pointing at
 * its new place.
 */
#include "dialogs/plugin_manager.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "extensions/extension_installer.h"
#include "platform/prompts.h"
#include "plugins/plugin_catalogue.h"
#include "pluginrt/plugin_order.h"
#include "pluginrt/plugin_session.h"

namespace {

QPushButton* makeButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // The accessible name is the label without dots: "Install..." becomes "Install".
    button->setAccessibleName(QString(text).remove('.'));
    return button;
}

}  // namespace

CPluignInstallDlg::CPluignInstallDlg(CZDKPlugins& plugins, CExtensionInstaller& installer,
                                     QWidget* parent)
    : QDialog(parent),
      plugins_(plugins),
      installer_(installer),
      list_(new QTreeWidget(this)),
      install_(makeButton(QStringLiteral("Install..."), this)),
      remove_(makeButton(QStringLiteral("Remove"), this)),
      up_(makeButton(QStringLiteral("Up"), this)),
      down_(makeButton(QStringLiteral("Down"), this)),
      description_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Plugin Manager"));
    setAccessibleName(windowTitle());
    list_->setAccessibleName(QStringLiteral("Installed plugins"));
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Version")});
    list_->header()->resizeSection(0, 200);
    list_->header()->resizeSection(1, 100);
    // Up and Down start disabled; OnSelectionChanged sets them once a row is marked.
    up_->setEnabled(false);
    down_->setEnabled(false);
    description_->setWordWrap(true);
    // Read by its text; a name would hide it from a screen reader.
    description_->setAccessibleDescription(QStringLiteral("Description of the selected plugin"));
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* info = new QGroupBox(QStringLiteral("Info"), this);
    (new QVBoxLayout(info))->addWidget(description_);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {install_, remove_, up_, down_}) buttons->addWidget(button);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(buttons);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(info);
    layout->addWidget(close);
    resize(606, 330);

    // Close only rejects; each button's change has already been applied when it ran.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(install_, &QPushButton::clicked, this, &CPluignInstallDlg::OnInstall);
    connect(remove_, &QPushButton::clicked, this, &CPluignInstallDlg::OnRemove);
    connect(up_, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { OnMove(+1); });
    connect(list_, &QTreeWidget::currentItemChanged, this, &CPluignInstallDlg::OnSelectionChanged);
}

void CPluignInstallDlg::SetExtensionList(CExtensionList* list) {
    extensions_ = list;
    FillList();
}

// The extensions whose stored manifest is not valid follow the others, marked
// "broken", so that they can be removed.
void CPluignInstallDlg::FillList() {
    list_->clear();
    if (extensions_) {
        const CExtensionList& extensions = *extensions_;
        // Broken entries are appended after the valid ones, and MarkedEntry and OnRemove rely on
        // this order to map a row back to its list.
        for (const QList<PluginDescription>* entries : {&extensions.entries(), &extensions.broken()})
            for (const PluginDescription& entry : *entries)
                new QTreeWidgetItem(list_, {entry.name, entry.version});
    }
    // Shows the marked row's description, or clears the label when no row is current.
    const PluginDescription* marked = MarkedEntry();
    description_->setText(marked ? marked->description : QString());
}

const PluginDescription* CPluignInstallDlg::MarkedEntry() const {
    const int index = MarkedIndex();
    if (index < 0 || !extensions_) return nullptr;
    // For example, with 3 valid and 2 broken entries, row 4 maps to broken entry 1, and row 5 or
    // beyond gives null.
    if (index < extensions_->size()) return &extensions_->at(index);
    const int broken = index - extensions_->size();
    return broken < extensions_->broken().size() ? &extensions_->broken().at(broken) : nullptr;
}

int CPluignInstallDlg::MarkedIndex() const {
    QTreeWidgetItem* current = list_->currentItem();
    return current ? list_->indexOfTopLevelItem(current) : -1;
}

void CPluignInstallDlg::OnSelectionChanged() {
    const PluginDescription* marked = MarkedEntry();
    if (!marked) return;
    const int index = MarkedIndex();
    // Up is allowed from the second valid row on and Down up to the second-to-last valid row;
    // broken rows, at or past size(), get neither.
    up_->setEnabled(index > 0 && index < extensions_->size());
    down_->setEnabled(index < extensions_->size() - 1);
    description_->setText(marked->description);
}

void CPluignInstallDlg::AfterChange(int result) {
    if (result != 1) plugins_.RebuildCatalogue();
    FillList();
    plugins_.RecheckActiveButton();
}

// A reason, when there is one, goes under the failure's own text.
void CPluignInstallDlg::ReportResult(int result, const char* success, const char* failure, const QString& reason) {
    // A result of -1 shows nothing, 1 shows the success text as information, and any other value
    // shows the failure text as an error.
    if (result == -1) return;
    QString text = QString::fromUtf8(result == 1 ? success : failure);
    if (result != 1 && !reason.isEmpty()) text += QStringLiteral("\n\n") + reason;
    Prompts::current().message(this, text,
                               QStringLiteral("Loader"),
                               result == 1 ? Prompts::Icon::Information : Prompts::Icon::Error);
}

void CPluignInstallDlg::RunInstall(const std::function<int()>& install) {
    // The catalogue is told of the coming change before the installer starts.
    plugins_.PrepareCatalogueChange(-1);
    const int result = install();
    AfterChange(result);
    // The installer's failure reason is read after the step has run, and ReportResult appends it
    // only on failure.
    ReportResult(result, "Plugin installed succesfully", "Error occured during installation process",
                 installer_.failureReason());
}

void CPluignInstallDlg::OnInstall() {
    RunInstall([this] { return installer_.BrowseAndInstall(); });
}

void CPluignInstallDlg::InstallPackageFile(const QString& path) {
    // `path` is captured by reference; it is still alive because RunInstall calls the lambda
    // before returning.
    RunInstall([this, &path] {
        installer_.setPackagePath(path);
        return installer_.InstallPackage();
    });
}

void CPluignInstallDlg::OnRemove() {
    const int index = MarkedIndex();
    if (index < 0 || !extensions_) return;
    // The installer closes the plug-in and clears the catalogue before the files go.
    const int result = index < extensions_->size()
                           ? installer_.RemoveExtension(index, false)
                           : installer_.RemoveBrokenExtension(index - extensions_->size());
    AfterChange(result);
    ReportResult(result, "Plugin uinstalled succesfully",
                 "Error occured during uninstallation process");
}

void CPluignInstallDlg::OnMove(int direction) {
    const int index = MarkedIndex();
    const int target = index + direction;
    // Only valid entries move, and only within the valid part: with 3 entries, Up on row 0 or Down
    // on row 2 does nothing.
    if (index < 0 || !extensions_ || index >= extensions_->size() || target < 0 ||
        target >= extensions_->size())
        return;
    extensions_->entries().move(index, target);
    CZDKPlugins& plugins = plugins_;
    const CZDKPluginItem* running = plugins.CurrentItem();
    // The running plug-in's name is captured before the catalogue is rebuilt, because its command
    // number has to be found again by that name.
    const QString runningName = running ? running->name() : QString();
    QStringList names;
    // Order numbers become 1-based positions after the move, and the same names, in the same
    // order, are written as the stored order.
    for (PluginDescription& entry : extensions_->entries()) {
        names << entry.name;
        entry.order = int(names.size());
    }
    PluginOrder::WriteOrder(names);
    // The catalogue is cleared and rebuilt so that it follows the order just written.
    plugins.ClearCatalogue();
    plugins.RebuildCatalogue();
    FillList();
    list_->setFocus();
    // The moved entry stays marked at its new row; the current-item signal then updates the
    // buttons and the description.
    list_->setCurrentItem(list_->topLevelItem(target));
    if (!runningName.isEmpty()) {
        // The command number is kFirstCommand plus the running plug-in's new 0-based position; for
        // example, at position 2 it is kFirstCommand + 2.
        plugins.session().ActivePluginCommand =
            CZDKPlugins::kFirstCommand + int(names.indexOf(runningName));
        plugins.RecheckActiveButton();
    }
}

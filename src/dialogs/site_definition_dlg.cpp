/*
 * Edits one site record in a dialog with a sorted category list, a caption strip and a stack of
 * two pages. Each list item stores its page's stack index, so sorting the list does not break the
 * link between row and page. The constructor fills both pages from the record. The window title
 * follows the site name field. accept checks the name, the root, the testing server settings and
 * the root folder in turn, and writes the record only after all of them pass. The free functions
 * run the dialog with password storage, either directly or as a CZDKSites editor.
 */
#include "dialogs/site_definition_dlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/folder_utils.h"
#include "dialogs/embedded_dlg.h"
#include "platform/prompts.h"
#include "dialogs/prop_site_dlg.h"
#include "dialogs/remote_server_dlg.h"

namespace {

// The item data role that holds the page's index in the stack.
constexpr int kPageRole = Qt::UserRole;

QLabel* makeHeaderStrip() {
    auto* header = new QLabel;
    header->setObjectName(QStringLiteral("SiteDefinitionHeader"));
    header->setAccessibleName(QStringLiteral("Category caption"));
    // The object name selector keeps the gradient on this label and off any child widgets.
    header->setStyleSheet(QStringLiteral(
        "#SiteDefinitionHeader { color: white; font-weight: bold; padding: 4px 8px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f3f6e, stop:1 #8fa9cf); }"));
    return header;
}

}  // namespace

CZDKSiteDefinitionDlg::CZDKSiteDefinitionDlg(CZDKSiteItem& record, QWidget* parent)
    : QDialog(parent),
      record_(record),
      categories_(new QListWidget),
      header_(makeHeaderStrip()),
      pages_(new QStackedWidget),
      localInfo_(new CZDKPropSiteDlg),
      testingServer_(new CRemoteServerDlg) {
    setWindowTitle(QStringLiteral("Site definition"));
    // The base title is kept, and the site name is appended to it.
    title_ = windowTitle();

    LayOutCategoryDialog(this, categories_, header_, pages_);
    // Sorted, rows follow caption order rather than the order pages were added, which is why each
    // item carries its page index.
    categories_->setSortingEnabled(true);
    // Wide enough for the "Testing Server" caption plus 40 pixels.
    categories_->setFixedWidth(categories_->fontMetrics().horizontalAdvance(
                                   QStringLiteral("Testing Server")) + 40);
    connect(categories_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { showCategory(item); });
    // With site name "Home" the title reads "Site definition for Home". Connected before the
    // fields are filled, so the record's name shows at once.
    connect(localInfo_->siteNameEdit(), &QLineEdit::textChanged, this,
            [this](const QString& name) { setWindowTitle(title_ + QStringLiteral(" for ") + name); });

    addCategory(localInfo_, localInfo_->caption());
    localInfo_->siteNameEdit()->setText(record_.name);
    localInfo_->localRootEdit()->setText(record_.localRoot);
    addCategory(testingServer_, testingServer_->caption());
    testingServer_->FillFrom(record_);
    // Row 0 after sorting is "Local Info".
    categories_->setCurrentRow(0);
    resize(620, 400);
}

void CZDKSiteDefinitionDlg::addCategory(QWidget* page, const QString& caption) {
    auto* item = new QListWidgetItem(caption);
    // addWidget returns the new page's stack index, which the item keeps.
    item->setData(kPageRole, pages_->addWidget(page));
    categories_->addItem(item);
}

void CZDKSiteDefinitionDlg::showCategory(QListWidgetItem* item) {
    // A null current item, as when the list loses its selection, changes nothing.
    if (!item) return;
    header_->setText(item->text());
    pages_->setCurrentIndex(item->data(kPageRole).toInt());
}

void CZDKSiteDefinitionDlg::showPage(QWidget* page) {
    for (int row = 0; row < categories_->count(); ++row) {
        QListWidgetItem* item = categories_->item(row);
        // Selecting the item runs showCategory through currentItemChanged, which sets both the
        // caption and the page.
        if (pages_->widget(item->data(kPageRole).toInt()) == page) categories_->setCurrentItem(item);
    }
}

QWidget* CZDKSiteDefinitionDlg::currentPage() const { return pages_->currentWidget(); }

void CZDKSiteDefinitionDlg::refuse(const QString& message, QWidget* field) {
    // The user is told first; then the Local Info page is shown and the offending field gets
    // focus.
    Prompts::current().message(this, message, {});
    showPage(localInfo_);
    field->setFocus();
}

void CZDKSiteDefinitionDlg::accept() {
    const QString name = localInfo_->siteNameEdit()->text();
    const QString root = localInfo_->localRootEdit()->text();
    if (name.isEmpty()) {
        refuse(QStringLiteral("Please enter a name for your site"), localInfo_->siteNameEdit());
        return;
    }
    if (root.isEmpty()) {
        refuse(QStringLiteral("Please select a folder in which to store\n"
                              "local copies of your web site's files."),
               localInfo_->localRootEdit());
        return;
    }
    // Validate has already told the user why; the dialog only moves to the page and the field.
    if (QWidget* field = testingServer_->Validate()) {
        showPage(testingServer_);
        field->setFocus();
        return;
    }
    // The folder is created only after every check passed, and only when it does not exist yet.
    if (!QDir(root).exists() && !CreateFolderPath(root)) {
        refuse(QStringLiteral("Can't create folder ") + root, localInfo_->localRootEdit());
        return;
    }
    // The record is written only here, so a refused OK leaves it as it was.
    record_.name = name;
    record_.localRoot = root;
    testingServer_->WriteTo(record_);
    QDialog::accept();
}

bool RunSiteDefinition(QWidget* parent, CZDKSiteItem& record, const SitePasswordStorage& storage) {
    CZDKSiteDefinitionDlg dialog(record, parent);
    // The FTP page learns where a saved password goes before the dialog runs.
    dialog.testingServerPage()->ftpPage()->SetPasswordStorage(storage);
    return dialog.exec() == QDialog::Accepted;
}

CZDKSites::SiteEditor SiteDefinitionEditor(QWidget* parent, const CZDKSites& sites) {
    // sites is held by reference and must outlive the editor. QPointer makes a destroyed parent
    // read as null, so the dialog then opens without a parent.
    return [guard = QPointer<QWidget>(parent), &sites](CZDKSiteItem& record) {
        // Built on each run, so the current keychain answers and key file are used.
        const SitePasswordStorage storage{sites.KeychainAnswers(), sites.PasswordKeyFile().path()};
        return RunSiteDefinition(guard.data(), record, storage);
    };
}

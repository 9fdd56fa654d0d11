/*
 * Edits a site's testing server that is reached through a folder: a folder field with a Browse
 * button and an optional URL prefix. FillFrom loads a record, Validate checks the entries, and
 * WriteTo stores them. Because WriteTo does not check the entries itself, the caller runs Validate
 * first. The prefix field is enabled only while its check box is ticked.
 */
#include "dialogs/net_prop_server_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "sites/site_item.h"

CNetPropServerDlg::CNetPropServerDlg(QWidget* parent)
    : CZDKEmbeddedDlg(QStringLiteral("Local/Network"), parent),
      folder_(new QLineEdit),
      usePrefix_(new QCheckBox(QStringLiteral("Use prefix:"))),
      prefix_(new QLineEdit) {
    auto* folderLabel = new QLabel(QStringLiteral("Testing server folder:"));
    auto* browse = new QPushButton(QStringLiteral("B&rowse..."));
    browse->setAccessibleName(QStringLiteral("Browse for the testing server folder"));
    nameField(folderLabel, folder_);
    prefix_->setAccessibleName(QStringLiteral("Prefix"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(folder_, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(usePrefix_, 1, 0);
    grid->addWidget(prefix_, 1, 1, 1, 2);
    connect(browse, &QPushButton::clicked, this, [this] { browseFolderInto(folder_); });
    // Ticking the box enables the prefix field and unticking disables it; the field starts
    // disabled because the box starts unticked.
    connect(usePrefix_, &QCheckBox::toggled, prefix_, &QLineEdit::setEnabled);
    prefix_->setEnabled(false);
}

void CNetPropServerDlg::FillFrom(const CZDKSiteItem& record) {
    // Remembered so WriteTo can tell whether the folder shown is still just the old local root.
    openedRoot_ = record.localRoot;
    usePrefix_->setChecked(record.useUrlPrefix != 0);
    prefix_->setEnabled(usePrefix_->isChecked());
    // An empty testing folder shows the local root, and an empty prefix shows the default local
    // web address.
    folder_->setText(record.testServerFolder.isEmpty() ? record.localRoot : record.testServerFolder);
    prefix_->setText(record.urlPrefix.isEmpty() ? kDefaultLocalWebAddress : record.urlPrefix);
}

QWidget* CNetPropServerDlg::Validate() {
    if (folder_->text().isEmpty())
        return refuse(QStringLiteral("Please, choose test server path"), folder_);
    // A prefix is required only while it is in use.
    if (usePrefix_->isChecked() && prefix_->text().isEmpty())
        return refuse(QStringLiteral("Please, choose server host URL"), prefix_);
    return nullptr;
}

void CNetPropServerDlg::WriteTo(CZDKSiteItem& record) const {
    record.useUrlPrefix = usePrefix_->isChecked() ? 1 : 0;
    // A testing folder that was the local root moves with the local root.
    const QString folder = folder_->text();
    // For example, if the page was opened with root C:/site, the folder was left as C:/site and
    // the root becomes D:/site, then the testing folder is written as D:/site.
    record.testServerFolder = folder.isEmpty() || folder == openedRoot_ ? record.localRoot : folder;
    record.urlPrefix = prefix_->text().isEmpty() ? kDefaultLocalWebAddress : prefix_->text();
}

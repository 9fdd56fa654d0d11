/*
 * Builds the "Local Info" page: a group box with the site name and local root folder fields, whose
 * Browse button fills the root field through browseFolderInto.
 */
#include "dialogs/prop_site_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CZDKPropSiteDlg::CZDKPropSiteDlg(QWidget* parent)
    : CZDKEmbeddedDlg(QStringLiteral("Local Info"), parent),
      siteName_(new QLineEdit),
      localRoot_(new QLineEdit) {
    auto* group = new QGroupBox(QStringLiteral("Local Info"));
    auto* grid = new QGridLayout(group);
    auto* nameLabel = new QLabel(QStringLiteral("Site name:"));
    auto* rootLabel = new QLabel(QStringLiteral("Local root folder:"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."));
    browse->setAccessibleName(QStringLiteral("Browse for the local root folder"));
    nameField(nameLabel, siteName_);
    nameField(rootLabel, localRoot_);
    grid->addWidget(nameLabel, 0, 0);
    // The name field spans two columns, so it lines up with the root field and the Browse button
    // together.
    grid->addWidget(siteName_, 0, 1, 1, 2);
    grid->addWidget(rootLabel, 1, 0);
    grid->addWidget(localRoot_, 1, 1);
    grid->addWidget(browse, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    // The stretch keeps the group at the top of the page.
    layout->addStretch();
    connect(browse, &QPushButton::clicked, this, [this] { browseFolderInto(localRoot_); });
}

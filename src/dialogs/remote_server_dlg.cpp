/*
 * Builds the "Testing Server" page. The Access list's index is the record's access kind and
 * chooses which of the two settings panels shows: local/network, FTP, or neither for None.
 * FillFrom and WriteTo pass the record to both panels whatever the choice, so the settings of the
 * kind not chosen are kept. Validate checks only the chosen kind. showAccessPage refits the group
 * box each time the choice changes.
 */
#include "dialogs/remote_server_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/ftp_prop_server_dlg.h"
#include "dialogs/net_prop_server_dlg.h"
#include "sites/site_item.h"

CRemoteServerDlg::CRemoteServerDlg(QWidget* parent)
    : CZDKEmbeddedDlg(QStringLiteral("Testing Server"), parent),
      group_(new QGroupBox(QStringLiteral("Testing Server"))),
      access_(new QComboBox),
      local_(new CNetPropServerDlg),
      ftp_(new CFtpPropServerDlg) {
    // The item order must follow the SiteAccess values, because the index is compared with them
    // and stored as accessKind.
    access_->addItems({QStringLiteral("None"), QStringLiteral("Local/Network"), QStringLiteral("FTP")});
    auto* accessLabel = new QLabel(QStringLiteral("Access:"));
    nameField(accessLabel, access_);
    auto* accessRow = new QHBoxLayout;
    accessRow->addWidget(accessLabel);
    accessRow->addWidget(access_);
    accessRow->addStretch();
    auto* groupLayout = new QVBoxLayout(group_);
    groupLayout->addLayout(accessRow);
    groupLayout->addWidget(local_);
    groupLayout->addWidget(ftp_);
    local_->hide();
    ftp_->hide();
    // The box is as tall as the shown settings need, not as the page.
    group_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group_);
    layout->addStretch();
    // Each change of access choice swaps the panel shown at once.
    connect(access_, &QComboBox::currentIndexChanged, this, &CRemoteServerDlg::showAccessPage);
}

void CRemoteServerDlg::FillFrom(const CZDKSiteItem& record) {
    // A stored kind this dialog does not know (or a missing value) shows as "None".
    const bool known = record.accessKind >= SiteAccessNone && record.accessKind <= SiteAccessFtp;
    // A stored kind outside None..FTP, for example 7, selects None.
    access_->setCurrentIndex(known ? record.accessKind : SiteAccessNone);
    // Both panels are filled whatever the choice, so switching kinds in the dialog shows their
    // stored values.
    local_->FillFrom(record);
    ftp_->FillFrom(record);
    showAccessPage();
}

void CRemoteServerDlg::showEvent(QShowEvent* event) {
    CZDKEmbeddedDlg::showEvent(event);
    // Shown again so the box is fitted once the page has its geometry.
    showAccessPage();
}

void CRemoteServerDlg::showAccessPage() {
    local_->setVisible(access_->currentIndex() == SiteAccessLocal);
    ftp_->setVisible(access_->currentIndex() == SiteAccessFtp);
    // Fit the box now rather than when the layouts next run.
    group_->layout()->invalidate();
    group_->updateGeometry();
    layout()->activate();
}

QWidget* CRemoteServerDlg::Validate() {
    switch (access_->currentIndex()) {
        case SiteAccessLocal: return local_->Validate();
        case SiteAccessFtp: return ftp_->Validate();
        // None has no settings to check.
        default: return nullptr;
    }
}

void CRemoteServerDlg::WriteTo(CZDKSiteItem& record) const {
    // The combo index is stored as the kind, matching the order of the items.
    record.accessKind = access_->currentIndex();
    local_->WriteTo(record);
    ftp_->WriteTo(record);
}

#pragma once

#include <QDialog>

#include "dialogs/ftp_prop_server_dlg.h"
#include "sites/sites.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class CZDKPropSiteDlg;
class CRemoteServerDlg;

// Edits one site on two category pages, "Local Info" and "Testing Server".
// The record is written only when OK is accepted.
class CZDKSiteDefinitionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZDKSiteDefinitionDlg(CZDKSiteItem& record, QWidget* parent = nullptr);

    // OK: checks the entries in order, creates the local root folder and
    // writes the record; a refused entry keeps the dialog open.
    void accept() override;

    QListWidget* categoryList() const { return categories_; }
    QLabel* headerStrip() const { return header_; }
    CZDKPropSiteDlg* localInfoPage() const { return localInfo_; }
    CRemoteServerDlg* testingServerPage() const { return testingServer_; }
    // The page shown at present.
    QWidget* currentPage() const;

private:
    void addCategory(QWidget* page, const QString& caption);
    void showCategory(QListWidgetItem* item);
    void showPage(QWidget* page);
    void refuse(const QString& message, QWidget* field);

    CZDKSiteItem& record_;
    QString title_;
    QListWidget* categories_;
    QLabel* header_;
    QStackedWidget* pages_;
    CZDKPropSiteDlg* localInfo_;
    CRemoteServerDlg* testingServer_;
};

// Runs the Site definition dialog on `record`, saying where a saved password
// goes; true when it was accepted.
bool RunSiteDefinition(QWidget* parent, CZDKSiteItem& record, const SitePasswordStorage& storage);
// The site editor that runs the Site definition dialog over `parent` for `sites`.
CZDKSites::SiteEditor SiteDefinitionEditor(QWidget* parent, const CZDKSites& sites);

#pragma once

#include <QDialog>

#include "sites/sites.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

// The list of all sites with New, Edit, Duplicate and Remove. Done makes the
// selected site the current one.
class CZDKManageSitesDlg : public QDialog {
    Q_OBJECT
public:
    // `edit` runs the Site definition dialog; by default the real one.
    explicit CZDKManageSitesDlg(CZDKSites& sites, QWidget* parent = nullptr,
                                CZDKSites::SiteEditor edit = {});

    void OnNew();
    void OnEdit();
    void OnDuplicate();
    void OnRemove();
    void OnDone();

    QListWidget* siteList() const { return list_; }
    // The text of the selected entry, or empty.
    QString selectedName() const;

private:
    QListWidgetItem* selectedEntry() const;
    void addEntry(const QString& name);
    void selectStartingWith(const QString& prefix);
    void selectName(const QString& name);

    CZDKSites& sites_;
    CZDKSites::SiteEditor edit_;
    QListWidget* list_;
};

// Shows Manage Sites over `parent` for the studio's sites (the "Manage Sites..."
// command and the plug-in host's ShowManageSites call this).
void ShowManageSites(CZDKSites& sites, QWidget* parent);

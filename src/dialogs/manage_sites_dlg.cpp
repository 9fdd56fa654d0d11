/*
 * Shows the site list in a sorted list widget and turns its buttons into calls on the shared
 * CZDKSites object, which holds the records; the list only mirrors their names. Each command calls
 * CZDKSites first and changes the list only when that call succeeds, then adds, renames or deletes
 * the matching entry and selects it. Editing goes through the SiteEditor callable in edit_, so a
 * caller may supply its own editor instead of the definition dialog. Done makes the selected name
 * the current site and closes the dialog.
 */
#include "dialogs/manage_sites_dlg.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/site_definition_dlg.h"

namespace {

// Entries sort without regard to letter case, as site names compare.
class SiteEntry : public QListWidgetItem {
public:
    explicit SiteEntry(const QString& name) : QListWidgetItem(name) {}
    // Names are compared without regard to case first, and case decides only ties, so the order
    // stays fixed: "Alpha" < "beta" because a comes before b, while "Beta" < "beta" through the
    // case-sensitive tiebreak.
    bool operator<(const QListWidgetItem& other) const override {
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text() < other.text();
    }
};

}  // namespace

CZDKManageSitesDlg::CZDKManageSitesDlg(CZDKSites& sites, QWidget* parent,
                                       CZDKSites::SiteEditor edit)
    : QDialog(parent),
      sites_(sites),
      edit_(edit ? std::move(edit) : SiteDefinitionEditor(this, sites)),
      list_(new QListWidget) {
    setWindowTitle(QStringLiteral("Manage Sites"));
    list_->setAccessibleName(QStringLiteral("Sites"));
    // Sorting is turned on before any entry is added, so the rows follow SiteEntry order rather
    // than the order in CZDKSites.
    list_->setSortingEnabled(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* buttons = new QVBoxLayout;
    // Each button's label paired with its handler; the & marks the mnemonic letter.
    const std::pair<const char*, void (CZDKManageSitesDlg::*)()> commands[] = {
        {"&New...", &CZDKManageSitesDlg::OnNew},
        {"&Edit...", &CZDKManageSitesDlg::OnEdit},
        {"Du&plicate", &CZDKManageSitesDlg::OnDuplicate},
        {"&Remove", &CZDKManageSitesDlg::OnRemove}};
    for (const auto& [text, handler] : commands) {
        auto* button = new QPushButton(QString::fromLatin1(text));
        // With autoDefault off, a focused command button does not take the Enter key away from
        // Done.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* done = new QPushButton(QStringLiteral("&Done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &CZDKManageSitesDlg::OnDone);
    buttons->addWidget(done);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    connect(list_, &QListWidget::itemDoubleClicked, this, &CZDKManageSitesDlg::OnEdit);

    for (int i = 0; i < sites_.GetCount(); ++i) addEntry(sites_.GetAt(i)->name);
    selectStartingWith(sites_.GetCurrentSiteName());
    resize(380, 260);
}

QListWidgetItem* CZDKManageSitesDlg::selectedEntry() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // Only the first selected entry counts; null when nothing is selected.
    return selected.isEmpty() ? nullptr : selected.first();
}

QString CZDKManageSitesDlg::selectedName() const {
    const QListWidgetItem* entry = selectedEntry();
    return entry ? entry->text() : QString();
}

void CZDKManageSitesDlg::addEntry(const QString& name) { list_->addItem(new SiteEntry(name)); }

// The first entry that begins with `prefix` (any letter case); none when none does.
void CZDKManageSitesDlg::selectStartingWith(const QString& prefix) {
    // Cleared first so that, when no entry matches, nothing stays selected from before.
    list_->clearSelection();
    for (int row = 0; row < list_->count(); ++row) {
        if (list_->item(row)->text().startsWith(prefix, Qt::CaseInsensitive)) {
            list_->setCurrentRow(row);
            return;
        }
    }
}

void CZDKManageSitesDlg::selectName(const QString& name) {
    // value(0) yields null when no entry has exactly this text, which leaves no current item.
    list_->setCurrentItem(list_->findItems(name, Qt::MatchExactly).value(0));
}

void CZDKManageSitesDlg::OnNew() {
    QString name;
    // NewSite reports the stored name through `name`; the list is left as it is when it returns
    // false.
    if (!sites_.NewSite(edit_, &name)) return;
    addEntry(name);
    selectName(name);
}

void CZDKManageSitesDlg::OnEdit() {
    QListWidgetItem* entry = selectedEntry();
    const CZDKSiteItem* site = entry ? sites_.FindSite(entry->text()) : nullptr;
    if (!site) return;
    const QString oldName = site->name;
    // The editor works on a copy, so the stored record is left unchanged if the editor is
    // cancelled.
    CZDKSiteItem copy = *site;
    // When UpdateSite refuses the edited copy, the editor opens again on that same copy with the
    // user's entries kept; only a false result from the editor leaves without a change.
    do {
        if (!edit_(copy)) return;
    } while (!sites_.UpdateSite(copy, oldName));
    // oldName identified the record for UpdateSite; the entry now takes the possibly changed name
    // and stays current.
    entry->setText(copy.name);
    list_->setCurrentItem(entry);
}

void CZDKManageSitesDlg::OnDuplicate() {
    QString name;
    // With nothing selected, an empty name is passed, and the list changes only if DuplicateSite
    // succeeds.
    if (!sites_.DuplicateSite(selectedName(), &name)) return;
    addEntry(name);
    selectName(name);
}

void CZDKManageSitesDlg::OnRemove() {
    QListWidgetItem* entry = selectedEntry();
    if (!entry || !sites_.RemoveSite(entry->text())) return;
    delete entry;
    list_->clearSelection();
    // The selection then moves to the current site, but only while CZDKSites still names one.
    if (!sites_.GetCurrentSiteName().isEmpty()) selectStartingWith(sites_.GetCurrentSiteName());
}

void CZDKManageSitesDlg::OnDone() {
    sites_.SetSiteName(selectedName());
    accept();
}

void ShowManageSites(CZDKSites& sites, QWidget* parent) {
    // Shown modally; the dialog lives on the stack and is destroyed when exec returns.
    CZDKManageSitesDlg dialog(sites, parent);
    dialog.exec();
}

#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/settings_store.h"
#include "sites/site_item.h"
#include "sites/site_keychain.h"
#include "sites/site_password.h"

class QWidget;

// The user's sites, kept in the "Sites" section with one subkey per site, and
// the current site named by the "Site Name" setting. Every change is written
// through at once. Site names are unique without regard to letter case, as the
// registry's key names are. With a keychain that answers, the FTP passwords are
// kept there, one entry per stored password, and the settings hold none of them.
class CZDKSites {
public:
    // Runs the Site definition dialog on a record: true when the user accepted
    // and the record holds the entries.
    using SiteEditor = std::function<bool(CZDKSiteItem&)>;

    // `keychain` (not owned) may be null: the settings then keep the passwords.
    explicit CZDKSites(CZDKSettingValueString& siteNameSetting, SiteKeychain* keychain = nullptr);

    // Fills the collection from the registry; subkeys without "SitePath" are passed over.
    void LoadSites();

    int GetCount() const { return static_cast<int>(items_.size()); }
    CZDKSiteItem* GetAt(int index) const { return items_.at(index).get(); }
    // The site of that name, compared without regard to letter case; null when none.
    CZDKSiteItem* FindSite(const QString& name) const;

    // True when `name` can be given to a site (the site called `renaming` aside);
    // otherwise tells the user why not and returns false.
    bool IsSiteNameFree(const QString& name, const QString& renaming = {}) const;

    bool SaveSite(const CZDKSiteItem& record);
    // Stores a copy of `record` after checking its name.
    bool AddSite(const CZDKSiteItem& record);
    // Stores `record` in place of the site called `oldName`; on failure nothing
    // is written and the stored site is unchanged.
    bool UpdateSite(const CZDKSiteItem& record, const QString& oldName);
    bool RemoveSite(const QString& name);

    // True when stored passwords go into the desktop's keychain; otherwise the
    // settings keep them, enciphered with the key in `PasswordKeyFile()`.
    bool KeychainAnswers() const;
    const SitePasswordKeyFile& PasswordKeyFile() const { return passwordKey_; }

    QString GetCurrentSiteName() const { return siteName_.value(); }
    // Sets "Site Name" and writes it at once.
    bool SetSiteName(const QString& name);
    // The current site's local root; with no current site, the first site's.
    QString GetCurrentSiteRoot() const;

    // Proposes "Unnamed Site n" beside the current site (or in the documents
    // folder), lets `edit` change it until it is stored or cancelled, and makes
    // it the current site.
    bool NewSite(const SiteEditor& edit, QString* outName = nullptr);
    // Adds "<name> copy" (or "<name> copyN") with the same local root and no testing server.
    bool DuplicateSite(const QString& name, QString* outName = nullptr);

    QString NewSiteName() const;
    QString NewSiteFolder() const;

private:
    QString siteKey(const QString& name) const;
    bool IsNameTaken(const QString& name) const;
    // Why `name` cannot be given to a site (the site called `renaming` aside); empty when it can.
    QString NameProblem(const QString& name, const QString& renaming) const;
    // Adds the name to `keyless` when the password's key file is gone.
    std::unique_ptr<CZDKSiteItem> ReadSite(const QString& name, QStringList& keyless) const;
    // The password the settings hold under `key`, enciphered with the key file
    // or, without its mark, the key passwords had before; `keyMissing` when the
    // key file it needs is gone.
    QString ReadStoredPassword(const QString& key, bool& keyMissing) const;
    QString ReadKeychainPassword(const CZDKSiteItem& site) const;
    // A copy of `record` that says where its password is kept, after putting it
    // into the keychain or making sure of the key the settings encipher it with.
    std::optional<CZDKSiteItem> WithPasswordPlaced(const CZDKSiteItem& record);
    // Removes the keychain entry that holds the password of `site`, if any.
    void ForgetKeychainPassword(const CZDKSiteItem& site);

    std::vector<std::unique_ptr<CZDKSiteItem>> items_;
    CZDKSectionKey section_{kSitesSection};
    CZDKSettingValueString& siteName_;
    SiteKeychain* keychain_;
    SitePasswordKeyFile passwordKey_;
};

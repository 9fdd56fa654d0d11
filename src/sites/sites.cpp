#include "sites/sites.h"

#include <QDir>
#include <QUuid>
#include <algorithm>
#include <variant>

#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/registry_hive.h"
#include "sites/site_password.h"

namespace {

using TextField = QString CZDKSiteItem::*;
using NumberField = int32_t CZDKSiteItem::*;

struct StoredValue {
    const char* name;
    std::variant<TextField, NumberField> field;
};

// The values of a site's key, in the order they are written.
const StoredValue kStoredValues[] = {
    {"SitePath", &CZDKSiteItem::localRoot},
    {"UseTestServerHost", &CZDKSiteItem::useUrlPrefix},
    {"TestServerHost", &CZDKSiteItem::urlPrefix},
    {"TestServerAccess", &CZDKSiteItem::accessKind},
    {"TestServerPath", &CZDKSiteItem::testServerFolder},
    {"TestServerFtpAddress", &CZDKSiteItem::ftpHost},
    {"TestServerFtpPort", &CZDKSiteItem::ftpPort},
    {"TestServerFtpLogin", &CZDKSiteItem::ftpLogin},
    {"TestServerFtpPassword", &CZDKSiteItem::ftpPassword},
    {"TestServerFtpInitalPath", &CZDKSiteItem::ftpInitialPath},
    {"TestServerAnnonymousUse", &CZDKSiteItem::ftpAnonymous},
    {"TestServerPasswordSave", &CZDKSiteItem::savePassword},
    {"TestServerFtpPrefix", &CZDKSiteItem::ftpUrlPrefix},
    {"TestServerFtpTls", &CZDKSiteItem::ftpRequireTls},
    {"TestServerFtpTrustedCertificate", &CZDKSiteItem::ftpTrustedFingerprint},
};

const QString kSitePath = QStringLiteral("SitePath");
// Present (1) only while the keychain holds the site's password, so the
// settings of a desktop without one keep their old form.
const QString kPasswordInKeychain = QStringLiteral("TestServerFtpPasswordInKeychain");
// The keychain entry of the site's password. Sites stored before it was kept
// have their entry under the site's name.
const QString kKeychainEntry = QStringLiteral("TestServerFtpKeychainEntry");
// Present (1) when the settings hold the password enciphered with this
// installation's key file; without it, with the key passwords had before.
const QString kPasswordLocalKey = QStringLiteral("TestServerFtpPasswordLocalKey");

// Named after the site, for people looking into their keychain, and unique, so
// that a studio never writes over an entry another one is storing.
QString newKeychainEntry(const QString& site) {
    return site + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool deleteValues(RegistryHive& hive, const QString& key, std::initializer_list<QString> names) {
    for (const QString& valueName : names)
        if (hive.readValue(key, valueName) && !hive.deleteValue(key, valueName)) return false;
    return true;
}

bool settingsKeepPassword(const CZDKSiteItem& record) {
    return record.ftpPasswordInKeychain != 1 && !record.ftpPassword.isEmpty();
}

// Where the password is kept: the keychain entry that holds it, the mark of
// the key file it is enciphered with, or no value at all when there is none.
bool writePasswordPlace(RegistryHive& hive, const QString& key, const CZDKSiteItem& record) {
    if (record.ftpPasswordInKeychain == 1)
        return hive.writeDword(key, kPasswordInKeychain, 1) &&
               hive.writeString(key, kKeychainEntry, record.ftpKeychainEntry.toUtf8()) &&
               deleteValues(hive, key, {kPasswordLocalKey});
    if (settingsKeepPassword(record))
        return hive.writeDword(key, kPasswordLocalKey, 1) &&
               deleteValues(hive, key, {kPasswordInKeychain, kKeychainEntry});
    return deleteValues(hive, key, {kPasswordInKeychain, kKeychainEntry, kPasswordLocalKey});
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A name is a registry key name: a separator would address a nested key, and
// the settings file cannot hold ']' or control characters in one.
bool isStorableSiteName(const QString& name) {
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == '\\' || c == '/' || c == ']' || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
}

// A text value reads up to its first zero byte; missing or of another type reads as empty.
QString readText(const QString& key, const QString& name) {
    const QByteArray data = RegistryHive::instance().readString(key, name).value_or(QByteArray());
    const qsizetype end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

// The whole stored data, zero bytes included (a terminating zero aside).
QByteArray readStoredPassword(const QString& key, const QString& name) {
    QByteArray data = RegistryHive::instance().readString(key, name).value_or(QByteArray());
    if (data.endsWith('\0')) data.chop(1);
    return data;
}

void reportNotStored(const QString& name) {
    showMessage(QStringLiteral("The site \"%1\" could not be stored in the settings.").arg(name));
}

}  // namespace

CZDKSites::CZDKSites(CZDKSettingValueString& siteNameSetting, SiteKeychain* keychain)
    : siteName_(siteNameSetting), keychain_(keychain) {}

QString CZDKSites::siteKey(const QString& name) const { return section_.path() + '\\' + name; }

void CZDKSites::LoadSites() {
    items_.clear();
    if (!section_.OpenSection()) return;
    QStringList keyless;
    for (const QString& name : RegistryHive::instance().subkeys(section_.path()))
        if (auto site = ReadSite(name, keyless)) items_.push_back(std::move(site));
    section_.CloseSection();
    if (!keyless.isEmpty())
        showMessage(QStringLiteral("The FTP passwords of these sites cannot be read: the key they were "
                                   "enciphered with is missing from %1.\n%2\n"
                                   "Please enter them again in the sites' definitions.")
                        .arg(passwordKey_.path(), keyless.join(QLatin1Char('\n'))),
                    {}, Prompts::Icon::Warning);
}

QString CZDKSites::ReadStoredPassword(const QString& key, bool& keyMissing) const {
    const QByteArray stored = readStoredPassword(key, QStringLiteral("TestServerFtpPassword"));
    if (RegistryHive::instance().readDword(key, kPasswordLocalKey) != 1u)
        return QString::fromUtf8(DecipherSitePassword(stored, LegacySitePasswordKey()));
    const std::optional<Rc6::Key> cipherKey = passwordKey_.read();
    keyMissing = !cipherKey && !stored.isEmpty();
    return cipherKey ? QString::fromUtf8(DecipherSitePassword(stored, *cipherKey)) : QString();
}

std::unique_ptr<CZDKSiteItem> CZDKSites::ReadSite(const QString& name, QStringList& keyless) const {
    const QString key = siteKey(name);
    if (readText(key, kSitePath).isEmpty()) return nullptr;
    auto site = std::make_unique<CZDKSiteItem>();
    site->name = name;
    RegistryHive& hive = RegistryHive::instance();
    bool keyMissing = false;
    for (const StoredValue& value : kStoredValues) {
        const QString valueName = QString::fromLatin1(value.name);
        if (const auto* text = std::get_if<TextField>(&value.field)) {
            site.get()->*(*text) = *text == &CZDKSiteItem::ftpPassword
                                       ? ReadStoredPassword(key, keyMissing)
                                       : readText(key, valueName);
        } else {
            const uint32_t number = hive.readDword(key, valueName).value_or(0xFFFFFFFFu);
            site.get()->*std::get<NumberField>(value.field) = static_cast<int32_t>(number);
        }
    }
    if (hive.readDword(key, kPasswordInKeychain) == 1u) {
        site->ftpPasswordInKeychain = 1;
        site->ftpKeychainEntry = readText(key, kKeychainEntry);
        if (site->ftpKeychainEntry.isEmpty()) site->ftpKeychainEntry = name;
        site->ftpPassword = ReadKeychainPassword(*site);
    } else if (keyMissing) {
        keyless << name;
    }
    return site;
}

// A password the keychain holds but cannot hand over now reads as empty, and
// the user is told why.
QString CZDKSites::ReadKeychainPassword(const CZDKSiteItem& site) const {
    const QString& name = site.name;
    const SiteKeychain::Answer answer =
        keychain_ ? keychain_->read(site.ftpKeychainEntry) : SiteKeychain::Answer{};
    if (answer.result == SiteKeychain::Result::Done) return answer.password;
    if (answer.result != SiteKeychain::Result::NotFound)
        showMessage(QStringLiteral("The FTP password of the site \"%1\" is kept in the keychain, "
                                   "which cannot be read now.\n%2")
                        .arg(name, answer.error.isEmpty() ? QStringLiteral("There is no keychain.")
                                                          : answer.error),
                    {}, Prompts::Icon::Warning);
    return {};
}

// The password goes into the keychain when there is one; the settings keep it
// (enciphered with the installation's key) only when the keychain cannot.
// None, after telling the user why, when the key for the settings cannot be had.
std::optional<CZDKSiteItem> CZDKSites::WithPasswordPlaced(const CZDKSiteItem& record) {
    CZDKSiteItem placed = record;
    placed.ftpPasswordInKeychain = 0;
    placed.ftpKeychainEntry.clear();
    if (KeychainAnswers() && !record.ftpPassword.isEmpty()) {
        const QString entry = newKeychainEntry(record.name);
        const SiteKeychain::Answer answer = keychain_->write(entry, record.ftpPassword);
        if (answer.result == SiteKeychain::Result::Done) {
            placed.ftpPasswordInKeychain = 1;
            placed.ftpKeychainEntry = entry;
            return placed;
        }
        showMessage(QStringLiteral("The FTP password of the site \"%1\" could not be put into the "
                                   "keychain; the settings keep it enciphered.\n%2")
                        .arg(record.name, answer.error),
                    {}, Prompts::Icon::Warning);
    }
    QString error;
    if (settingsKeepPassword(placed) && !passwordKey_.readOrCreate(error)) {
        showMessage(QStringLiteral("The FTP password of the site \"%1\" cannot be stored: the key it is "
                                   "enciphered with cannot be kept in %2.\n%3")
                        .arg(record.name, passwordKey_.path(), error),
                    {}, Prompts::Icon::Warning);
        return std::nullopt;
    }
    return placed;
}

bool CZDKSites::KeychainAnswers() const { return keychain_ && keychain_->isAvailable(); }

// Best effort: an entry that stays behind only takes room in the keychain.
void CZDKSites::ForgetKeychainPassword(const CZDKSiteItem& site) {
    if (keychain_ && site.ftpPasswordInKeychain == 1) keychain_->remove(site.ftpKeychainEntry);
}

CZDKSiteItem* CZDKSites::FindSite(const QString& name) const {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const auto& site) { return sameName(site->name, name); });
    return it == items_.end() ? nullptr : it->get();
}

// A site another running studio stored since this one read the list counts as well.
bool CZDKSites::IsNameTaken(const QString& name) const {
    return FindSite(name) || RegistryHive::instance().keyExists(siteKey(name));
}

QString CZDKSites::NameProblem(const QString& name, const QString& renaming) const {
    if (name.isEmpty()) return QStringLiteral("Please enter a name for your site");
    if (!isStorableSiteName(name))
        return QStringLiteral("A site name cannot contain \"\\\", \"/\" or \"]\".\n"
                              "Please enter a different name.");
    if (!IsNameTaken(name) || (!renaming.isEmpty() && sameName(name, renaming))) return {};
    return QStringLiteral("There is already another site named \"%1\".\n"
                          "Please enter a different name.")
        .arg(name);
}

bool CZDKSites::IsSiteNameFree(const QString& name, const QString& renaming) const {
    const QString problem = NameProblem(name, renaming);
    if (!problem.isEmpty()) showMessage(problem);
    return problem.isEmpty();
}

// The values reach the settings file together, or not at all.
bool CZDKSites::SaveSite(const CZDKSiteItem& record) {
    RegistryHive& hive = RegistryHive::instance();
    RegistryBatch batch(hive);
    const QString key = siteKey(record.name);
    QString keyError;
    const std::optional<Rc6::Key> cipherKey = settingsKeepPassword(record)
                                                  ? passwordKey_.readOrCreate(keyError)
                                                  : std::optional<Rc6::Key>(Rc6::Key{});
    bool written = cipherKey && hive.createKey(key);
    for (const StoredValue& value : kStoredValues) {
        if (!written) break;
        const QString valueName = QString::fromLatin1(value.name);
        if (const auto* text = std::get_if<TextField>(&value.field)) {
            const QByteArray bytes = (record.*(*text)).toUtf8();
            written = hive.writeString(key, valueName,
                                       *text != &CZDKSiteItem::ftpPassword ? bytes
                                       : record.ftpPasswordInKeychain == 1
                                           ? QByteArray()
                                           : EncipherSitePassword(bytes, *cipherKey));
        } else {
            written = hive.writeDword(
                key, valueName, static_cast<uint32_t>(record.*std::get<NumberField>(value.field)));
        }
    }
    written = written && writePasswordPlace(hive, key, record);
    return batch.commit() && written;
}

// The name is checked against the settings file as it is under the lock, so
// two studios cannot both store a site of one name; the lock is released
// before any message. It is checked once before too, so that the user hears of
// a taken name before the keychain is asked (with no lock held). A studio that
// loses the race removes only its own keychain entry.
bool CZDKSites::AddSite(const CZDKSiteItem& record) {
    if (!IsSiteNameFree(record.name)) return false;
    const std::optional<CZDKSiteItem> placing = WithPasswordPlaced(record);
    if (!placing) return false;
    const CZDKSiteItem& placed = *placing;
    RegistryBatch batch(RegistryHive::instance());
    const QString problem = NameProblem(placed.name, {});
    const bool saved = problem.isEmpty() && SaveSite(placed);
    const bool committed = batch.commit();
    if (!problem.isEmpty() || !saved || !committed) ForgetKeychainPassword(placed);
    if (!problem.isEmpty()) {
        showMessage(problem);
        return false;
    }
    if (!saved || !committed) {
        reportNotStored(placed.name);
        return false;
    }
    items_.push_back(std::make_unique<CZDKSiteItem>(placed));
    return true;
}

// A rename deletes the old key and writes the new one in one file write.
// The password goes to a new keychain entry; the old entry goes once the
// settings name the new one (or hold the password themselves).
bool CZDKSites::UpdateSite(const CZDKSiteItem& record, const QString& oldName) {
    CZDKSiteItem* stored = FindSite(oldName);
    if (!stored) return false;
    const bool renamed = record.name != oldName;
    if (renamed && !IsSiteNameFree(record.name, oldName)) return false;
    const std::optional<CZDKSiteItem> placing = WithPasswordPlaced(record);
    if (!placing) return false;
    const CZDKSiteItem& placed = *placing;
    RegistryBatch batch(RegistryHive::instance());
    const QString problem = renamed ? NameProblem(placed.name, oldName) : QString();
    // A key that cannot be deleted (it has subkeys) fails the rename without a message.
    const bool moved = problem.isEmpty() && (!renamed || section_.DeleteSubkey(oldName));
    const bool saved = moved && SaveSite(placed);
    const bool committed = batch.commit();
    if (!problem.isEmpty() || !moved || !committed || !saved) ForgetKeychainPassword(placed);
    if (!problem.isEmpty()) {
        showMessage(problem);
        return false;
    }
    if (!moved || !committed || !saved) {
        if (moved) reportNotStored(placed.name);
        return false;
    }
    ForgetKeychainPassword(*stored);
    *stored = placed;
    return true;
}

bool CZDKSites::RemoveSite(const QString& name) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [&](const auto& site) { return sameName(site->name, name); });
    if (it == items_.end()) return false;
    // A key that is already gone needs no deleting.
    if (!section_.DeleteSubkey(name) && RegistryHive::instance().keyExists(siteKey(name)))
        return false;
    const bool wasCurrent = sameName((*it)->name, GetCurrentSiteName());
    ForgetKeychainPassword(**it);
    items_.erase(it);
    if (wasCurrent) SetSiteName(items_.empty() ? QString() : items_.back()->name);
    return true;
}

bool CZDKSites::SetSiteName(const QString& name) {
    siteName_.setValue(name);
    return siteName_.Write(kSettingsSection);
}

QString CZDKSites::GetCurrentSiteRoot() const {
    const QString current = GetCurrentSiteName();
    if (!current.isEmpty()) {
        const CZDKSiteItem* site = FindSite(current);
        return site ? site->localRoot : QString();
    }
    return items_.empty() ? QString() : items_.front()->localRoot;
}

QString CZDKSites::NewSiteName() const {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Unnamed Site %1").arg(n);
        if (!IsNameTaken(name)) return name;
    }
}

// The folder that holds the current site's root, or the documents folder.
QString CZDKSites::NewSiteFolder() const {
    const QString current = GetCurrentSiteName();
    const CZDKSiteItem* site = current.isEmpty() ? nullptr : FindSite(current);
    if (!site || site->localRoot.isEmpty()) return Environment::documentsFolder();
    QString root = site->localRoot;
    if (QDir::isRelativePath(root)) root = Environment::withSlash(QDir::currentPath()) + root;
    return root.left(root.lastIndexOf('/') + 1);
}

bool CZDKSites::NewSite(const SiteEditor& edit, QString* outName) {
    const QString name = NewSiteName();
    CZDKSiteItem record(name, NewSiteFolder() + name);
    do {
        if (!edit(record)) return false;
    } while (!AddSite(record));
    SetSiteName(record.name);
    if (outName) *outName = record.name;
    return true;
}

bool CZDKSites::DuplicateSite(const QString& name, QString* outName) {
    const CZDKSiteItem* source = FindSite(name);
    if (!source) return false;
    const QString base = source->name + QStringLiteral(" copy");
    QString candidate = base;
    for (int n = 0; IsNameTaken(candidate); ++n) candidate = base + QString::number(n);
    if (!AddSite(CZDKSiteItem(candidate, source->localRoot))) return false;
    if (outName) *outName = candidate;
    return true;
}

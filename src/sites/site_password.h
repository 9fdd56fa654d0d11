#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "sites/rc6.h"

// The stored form of a site's FTP password: the password padded with filler
// bytes to whole 16-byte blocks, each block enciphered with RC6 on its own,
// followed by the number of filler bytes in decimal digits. An empty password
// is stored as an empty text. The enciphered bytes may hold zero bytes.
QByteArray EncipherSitePassword(const QByteArray& password, const Rc6::Key& key);
// The password of a stored form; empty when the stored form is malformed.
QByteArray DecipherSitePassword(const QByteArray& stored, const Rc6::Key& key);

// The registry entry (in "Settings") that may hold another 16-byte password key.
inline constexpr const char* kSitePasswordKeyEntry = "Site Password Key";
// The key of passwords stored before each installation had a key of its own:
// the "Site Password Key" setting when it holds 16 bytes, else the key every
// installation shared. Such passwords are still read, never written.
Rc6::Key LegacySitePasswordKey();

// The installation's own password key: 16 random bytes in a file of their own
// (mode 0600) beside the settings, made the first time a password is stored,
// so that the settings file and the program alone do not give the passwords.
class SitePasswordKeyFile {
public:
    // The file in the settings folder.
    SitePasswordKeyFile();
    explicit SitePasswordKeyFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    // The key in the file; none when there is no file or it does not hold a key.
    std::optional<Rc6::Key> read() const;
    // The key in the file, which is made first when there is none; none, with
    // the reason in `error`, when it cannot be read or made. Two studios making
    // it at once end up with the same key.
    std::optional<Rc6::Key> readOrCreate(QString& error) const;

private:
    QString path_;
};

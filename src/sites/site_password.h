#pragma once

#include <QByteArray>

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
// The key of the "Site Password Key" setting: the stored 16 bytes, or the
// default key every installation shares, so that stored passwords stay readable.
Rc6::Key SitePasswordKey();

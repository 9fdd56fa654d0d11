/*
 * Turns site passwords into their stored form and back, and supplies the keys for that.
 * Enciphering pads the password to whole 16-byte blocks, runs each block through Rc6 on its own
 * and appends the filler count in decimal. Deciphering splits off those digits, checks them,
 * deciphers the whole blocks and cuts the filler away. LegacySitePasswordKey gives the older key
 * from the settings, and SitePasswordKeyFile reads the installation's own key file or creates it
 * once.
 */
#include "sites/site_password.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/settings_store.h"
#include "platform/environment.h"

namespace {

constexpr int kBlock = Rc6::kBlockSize;

// The caller must make sure `bytes` holds at least offset + 16 bytes; both callers pass only
// offsets of whole blocks.
Rc6::Block blockAt(const QByteArray& bytes, qsizetype offset) {
    Rc6::Block block{};
    std::copy_n(bytes.constData() + offset, kBlock, block.begin());
    return block;
}

void append(QByteArray& out, const Rc6::Block& block) {
    out.append(reinterpret_cast<const char*>(block.data()), kBlock);
}

// The default key is put together from two halves so that it never appears
// as one piece in the program file.
Rc6::Key defaultKey() {
    static constexpr uint8_t kMask[Rc6::kKeySize] = {0x5a, 0x13, 0xc7, 0x88, 0x2e, 0x91, 0x40, 0xfd,
                                                     0x36, 0xab, 0x07, 0xe2, 0x74, 0x19, 0xd5, 0x6c};
    static constexpr uint8_t kMasked[Rc6::kKeySize] = {0x1e, 0x7c, 0x8e, 0xe9, 0x7a, 0xd3, 0x1f, 0xb8,
                                                       0x64, 0xee, 0x51, 0x8d, 0x06, 0x70, 0xa1, 0x29};
    Rc6::Key key{};
    for (int i = 0; i < Rc6::kKeySize; ++i) key[i] = kMask[i] ^ kMasked[i];
    return key;
}

}  // namespace

QByteArray EncipherSitePassword(const QByteArray& password, const Rc6::Key& key) {
    if (password.isEmpty()) return {};
    // Counts the bytes needed to reach a multiple of 16: a 5-byte password gets 11 and a 16-byte
    // one gets 0. Without the outer % kBlock the 16-byte password would get 16.
    const qsizetype filler = (kBlock - password.size() % kBlock) % kBlock;
    const QByteArray padded = password + QByteArray(filler, '\0');
    const Rc6 cipher(key);
    QByteArray stored;
    for (qsizetype offset = 0; offset < padded.size(); offset += kBlock)
        append(stored, cipher.encryptBlock(blockAt(padded, offset)));
    // A 5-byte password is stored as 16 enciphered bytes followed by "11", 18 bytes in all; a
    // 16-byte password is stored as 16 bytes followed by "0".
    return stored + QByteArray::number(filler);
}

QByteArray DecipherSitePassword(const QByteArray& stored, const Rc6::Key& key) {
    if (stored.size() < kBlock) return {};
    // The digits are at most two bytes, so rounding down to whole blocks separates them: for 18
    // stored bytes cipherSize is 16 and the digits are "11".
    const qsizetype cipherSize = stored.size() / kBlock * kBlock;
    const QByteArray digits = stored.mid(cipherSize);
    // The writer always puts one or two digits for a filler count of 0 to 15.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(),
                                         [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const int filler = digits.toInt();
    // A count of 16 or more would cut into the password itself, so it is rejected and yields an
    // empty result.
    if (filler >= kBlock) return {};
    const Rc6 cipher(key);
    QByteArray plain;
    for (qsizetype offset = 0; offset < cipherSize; offset += kBlock)
        append(plain, cipher.decryptBlock(blockAt(stored, offset)));
    // Only the counted filler is cut, so a password that itself ends in zero bytes keeps them.
    plain.chop(filler);
    return plain;
}

Rc6::Key LegacySitePasswordKey() {
    CZDKSettingValueBinary setting(QString::fromLatin1(kSitePasswordKeyEntry));
    setting.Read(kSettingsSection);
    // A setting of any other length, or no setting at all, falls back to the built-in key.
    if (setting.bytes().size() != Rc6::kKeySize) return defaultKey();
    Rc6::Key key{};
    std::copy_n(setting.bytes().constData(), Rc6::kKeySize, key.begin());
    return key;
}

SitePasswordKeyFile::SitePasswordKeyFile()
    : path_(Environment::settingsFolder() + QStringLiteral("site-password.key")) {}

std::optional<Rc6::Key> SitePasswordKeyFile::read() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Reading one byte more than a key lets a longer file be told apart: only a file of exactly 16
    // bytes counts as a key.
    const QByteArray bytes = file.read(Rc6::kKeySize + 1);
    if (bytes.size() != Rc6::kKeySize) return std::nullopt;
    Rc6::Key key{};
    std::copy_n(bytes.constData(), Rc6::kKeySize, key.begin());
    return key;
}

// The new key is written whole to a file of its own and then linked under the
// key's name, which fails when another studio's key got there first: the key
// file never holds part of a key, and no key in use is ever replaced.
std::optional<Rc6::Key> SitePasswordKeyFile::readOrCreate(QString& error) const {
    if (auto key = read()) return key;
    // An existing file that does not hold a key is reported and left as it is, never overwritten.
    if (QFileInfo::exists(path_)) {
        error = QStringLiteral("The file %1 does not hold a password key.").arg(path_);
        return std::nullopt;
    }
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        error = QStringLiteral("The folder of %1 cannot be made.").arg(path_);
        return std::nullopt;
    }
    Rc6::Key key{};
    // Each byte comes from the system random generator, in the range 0 to 255.
    for (uint8_t& byte : key) byte = static_cast<uint8_t>(QRandomGenerator::system()->bounded(256));
    QByteArray temporary = QFile::encodeName(path_ + QStringLiteral(".XXXXXX"));
    // mkstemp replaces the trailing XXXXXX in the buffer itself, which is why the name is kept in
    // a modifiable byte array.
    const int fd = ::mkstemp(temporary.data());  // mode 0600
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    // A short write or a failed fsync counts as a failure. errno is saved before close can change
    // it.
    const bool written = ::write(fd, key.data(), key.size()) == Rc6::kKeySize && ::fsync(fd) == 0;
    const int writeErrno = errno;
    ::close(fd);
    // EEXIST means another studio's key file got there first. That still counts as success, and
    // the read below returns that studio's key instead of the one just made.
    const bool linked = written && (::link(temporary.constData(), QFile::encodeName(path_).constData()) == 0 ||
                                    errno == EEXIST);
    const int linkErrno = errno;
    ::unlink(temporary.constData());
    if (!linked) {
        error = QString::fromLocal8Bit(std::strerror(written ? linkErrno : writeErrno));
        return std::nullopt;
    }
    // Reading the file back returns whichever key it now holds.
    if (auto stored = read()) return stored;
    error = QStringLiteral("The file %1 does not hold a password key.").arg(path_);
    return std::nullopt;
}

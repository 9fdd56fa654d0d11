#include "platform/registry_hive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/environment.h"
#include "platform/file_replace.h"

namespace {

const QByteArray kHeader = "Windows Registry Editor Version 5.00";
const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");
// The store's files open with the first line below and close with the second;
// both are comments to any reader of the format, older studios included. A
// file that opens so but lacks its closing line was cut short (at a line
// break, where nothing else shows it). Files without the opening line, from
// older studios or written by hand, are read as they stand.
const QByteArray kOpeningLine = "; Zondrivet Quorvane settings, complete up to the line \"; end of settings\"";
const QByteArray kClosingLine = "; end of settings";

// Bounds beyond which a hive is not settings but damage or an attack: a file
// past them is kept aside as broken, and a write past them is refused, so the
// studio never writes a file it would refuse to read.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
constexpr qsizetype kMaxDepth = 64;           // keys below HKEY_CURRENT_USER
constexpr qsizetype kMaxKeyNameLength = 255;  // characters, as in Windows
constexpr qsizetype kMaxValueNameLength = 16383;
constexpr qsizetype kMaxValueSize = 4 * 1024 * 1024;

QString fold(const QString& name) { return name.toCaseFolded(); }

QStringList splitKey(const QString& key) {
    return key.split('\\', Qt::SkipEmptyParts);
}

// Names that would not survive the text format are refused.
bool isStorableName(const QString& name) {
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

bool isStorableKey(const QString& key) {
    const QStringList parts = splitKey(key);
    if (parts.isEmpty() || parts.size() > kMaxDepth) return false;
    for (const QString& part : parts)
        if (!isStorableName(part) || part.contains(']') || part.size() > kMaxKeyNameLength)
            return false;
    return true;
}

bool isStorableValue(const QString& name, const RegValue& value) {
    return isStorableName(name) && name.size() <= kMaxValueNameLength &&
           value.data.size() <= kMaxValueSize;
}

bool isUtf8(const QByteArray& bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

// ---- writing ------------------------------------------------------------

QByteArray quoted(const QByteArray& text) {
    QByteArray out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

bool isPlainText(const QByteArray& data) {
    for (unsigned char c : data)
        if (c < 0x20 || c == 0x7f) return false;
    // Only text that reads back as the same bytes is written in quotes.
    return QString::fromUtf8(data).toUtf8() == data;
}

QByteArray hexBytes(const QByteArray& data) {
    static const char kDigits[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(data.size() * 3);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i) out += ',';
        const auto byte = static_cast<unsigned char>(data[i]);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xf];
    }
    return out;
}

QByteArray valueText(const RegValue& value) {
    switch (value.type) {
        case RegType::Dword:
            return "dword:" + QByteArray::number(value.dword, 16).rightJustified(8, '0');
        case RegType::Binary: return "hex:" + hexBytes(value.data);
        case RegType::Sz:
            return isPlainText(value.data) ? quoted(value.data) : "hex(1):" + hexBytes(value.data);
    }
    return {};
}

void writeKey(const RegKey& key, const QString& path, QByteArray& out) {
    out += "\r\n[" + path.toUtf8() + "]\r\n";
    for (const auto& [folded, entry] : key.values)
        out += quoted(entry.first.toUtf8()) + '=' + valueText(entry.second) + "\r\n";
    for (const auto& [folded, sub] : key.subkeys) writeKey(sub, path + '\\' + sub.name, out);
}

QByteArray serialise(const RegKey& root) {
    QByteArray out = kHeader + "\r\n" + kOpeningLine + "\r\n";
    for (const auto& [folded, sub] : root.subkeys) writeKey(sub, kRoot + '\\' + sub.name, out);
    return out + "\r\n" + kClosingLine + "\r\n";
}

// False for a file the store wrote whose closing line is gone. Sections a tool
// appended after that line do not count as a cut.
bool isWhole(const QList<QByteArray>& lines, qsizetype header) {
    if (header + 1 >= lines.size() || lines[header + 1].trimmed() != kOpeningLine) return true;
    return std::any_of(lines.begin() + header + 2, lines.end(),
                       [](const QByteArray& line) { return line.trimmed() == kClosingLine; });
}

// ---- reading ------------------------------------------------------------

// Reads a quoted string at `pos` (which points at the opening quote).
bool readQuoted(const QByteArray& line, qsizetype& pos, QByteArray& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\' && pos + 1 < line.size()) c = line[++pos];
        out += c;
    }
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "01,ab, f" : one or two hex digits per byte, separated by commas, blanks
// allowed around them. One pass, with no piece made per byte: values run to megabytes.
bool readHex(const QByteArray& text, QByteArray& out) {
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty()) return true;
    out.reserve(trimmed.size() / 3 + 1);
    int byte = 0;
    int digits = 0;
    bool ended = false;  // blanks followed the digits of this byte
    for (const char c : trimmed + ',') {
        if (c == ',') {
            if (digits == 0) return false;
            out += static_cast<char>(byte);
            byte = digits = 0;
            ended = false;
        } else if (c == ' ' || c == '\t') {
            ended = digits > 0;
        } else {
            const int digit = hexDigit(c);
            if (digit < 0 || ended || ++digits > 2) return false;
            byte = byte * 16 + digit;
        }
    }
    return true;
}

bool parseValueText(const QByteArray& text, RegValue& value) {
    if (text.startsWith('"')) {
        qsizetype pos = 0;
        value.type = RegType::Sz;
        return readQuoted(text, pos, value.data) && text.mid(pos).trimmed().isEmpty();
    }
    if (text.startsWith("dword:")) {
        const QByteArray digits = text.mid(6).trimmed();
        bool ok = false;
        value.type = RegType::Dword;
        value.dword = digits.toUInt(&ok, 16);
        return ok && digits.size() <= 8;
    }
    if (text.startsWith("hex:")) {
        value.type = RegType::Binary;
        return readHex(text.mid(4), value.data);
    }
    if (text.startsWith("hex(1):")) {
        value.type = RegType::Sz;
        return readHex(text.mid(7), value.data);
    }
    return false;
}

// Joins the lines that a trailing backslash continues (long hex values).
// False when the file ends inside a value: after a continuation, or on a value
// line without its line break (a file cut short while it was written).
bool logicalLines(const QByteArray& bytes, QList<QByteArray>& lines) {
    QByteArray pending;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (!pending.isEmpty()) {
            pending += line.trimmed();
            line = std::move(pending);
            pending = QByteArray();
        }
        if (line.endsWith('\\') && line.contains("=hex")) {
            line.chop(1);
            pending = std::move(line);
            continue;
        }
        lines << line;
    }
    const QByteArray unterminated = lines.isEmpty() ? QByteArray() : lines.last().trimmed();
    return pending.isEmpty() && (unterminated.isEmpty() || !unterminated.startsWith('"'));
}

RegKey* descend(RegKey& root, const QStringList& parts, bool create) {
    RegKey* key = &root;
    for (const QString& part : parts) {
        auto it = key->subkeys.find(fold(part));
        if (it == key->subkeys.end()) {
            if (!create) return nullptr;
            it = key->subkeys.emplace(fold(part), RegKey{part, {}, {}}).first;
        }
        key = &it->second;
    }
    return key;
}

}  // namespace

// ---- the hive -----------------------------------------------------------

// Holds the advisory lock that serialises read-modify-write between processes.
class HiveLock {
public:
    explicit HiveLock(const QString& hivePath) {
        fd_ = ::open(QFile::encodeName(hivePath + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~HiveLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};


RegistryHive::RegistryHive(QString filePath) : filePath_(std::move(filePath)) {}

RegistryHive::~RegistryHive() = default;

namespace {
std::unique_ptr<RegistryHive>& hiveInstance() {
    static std::unique_ptr<RegistryHive> hive;
    return hive;
}
}  // namespace

RegistryHive& RegistryHive::instance() {
    if (!hiveInstance()) hiveInstance() = std::make_unique<RegistryHive>(Environment::registryFilePath());
    return *hiveInstance();
}

void RegistryHive::resetInstance(const QString& filePath) {
    hiveInstance() = std::make_unique<RegistryHive>(filePath);
}

QString RegistryHive::takeLoadProblem() {
    if (problemReported_ || loadProblem_.isEmpty()) return {};
    problemReported_ = true;
    return loadProblem_;
}

void RegistryHive::noteProblem(const QString& problem) {
    if (loadProblem_.isEmpty()) loadProblem_ = problem;
}

RegistryHive::Stamp RegistryHive::currentStamp() const {
    Stamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(filePath_).constData(), &st) == 0) {
        stamp.exists = true;
        stamp.size = st.st_size;
        stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        stamp.inode = st.st_ino;
    } else if (errno == ELOOP) {
        // A link that leads nowhere it can end is there, just unreadable: never
        // taken for a missing file and replaced.
        stamp.exists = true;
    }
    return stamp;
}

bool RegistryHive::parseFile(const QByteArray& bytes, RegKey& root, QString& error) const {
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    QList<QByteArray> lines;
    if (!logicalLines(text, lines)) {
        error = QStringLiteral("the file ends inside a value");
        return false;
    }
    qsizetype first = 0;
    while (first < lines.size() && lines[first].trimmed().isEmpty()) ++first;
    if (first == lines.size() || lines[first].trimmed() != kHeader) {
        error = QStringLiteral("the first line is not \"%1\"").arg(QString::fromUtf8(kHeader));
        return false;
    }
    if (!isWhole(lines, first)) {
        error = QStringLiteral("it was cut short: its last line, \"%1\", is missing")
                    .arg(QString::fromUtf8(kClosingLine));
        return false;
    }
    RegKey* key = nullptr;
    for (qsizetype i = first + 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(';')) continue;
        const QString lineError = QStringLiteral("line %1 cannot be read").arg(i + 1);
        if (line.startsWith('[')) {
            const QByteArray path = line.mid(1, line.lastIndexOf(']') - 1);
            const QStringList parts = splitKey(QString::fromUtf8(path));
            if (!line.endsWith(']') || !isUtf8(path) || parts.size() < 2 || parts[0] != kRoot ||
                !isStorableKey(QStringList(parts.mid(1)).join('\\'))) {
                error = lineError;
                return false;
            }
            key = descend(root, parts.mid(1), true);
            continue;
        }
        QByteArray name;
        qsizetype pos = 0;
        RegValue value;
        if (!key || !readQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=' ||
            !isUtf8(name) || !parseValueText(line.mid(pos + 1).trimmed(), value) ||
            !isStorableValue(QString::fromUtf8(name), value)) {
            error = lineError;
            return false;
        }
        const QString valueName = QString::fromUtf8(name);
        key->values[fold(valueName)] = {valueName, value};
    }
    return true;
}

namespace {

enum class ReadResult { Ok, Unreadable, Broken };

// Reads at most kMaxFileSize bytes of a regular file; anything else (a device,
// a folder, a pipe, a file past the bound) is no hive of ours.
ReadResult readBounded(const QString& path, QByteArray& bytes, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return errno == EISDIR ? ReadResult::Broken : ReadResult::Unreadable;
    }
    struct stat st {};
    ReadResult result = ReadResult::Ok;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = QStringLiteral("it is not a regular file");
        result = ReadResult::Broken;
    } else if (st.st_size > kMaxFileSize) {
        error = QStringLiteral("it is larger than %1 bytes").arg(kMaxFileSize);
        result = ReadResult::Broken;
    } else {
        bytes.resize(st.st_size + 1);  // one byte more tells that the file grew past its size
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) {
                    error = QString::fromLocal8Bit(std::strerror(errno));
                    result = ReadResult::Unreadable;
                }
                break;
            }
            got += n;
        }
        bytes.truncate(got);
        if (result == ReadResult::Ok && got > st.st_size) {
            error = QStringLiteral("it changed while it was read");
            result = ReadResult::Unreadable;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

// Brings the in-memory hive up to date with the file when the file changed
// (or always: under the lock, where a stamp that looks the same is not trusted).
// False while the file exists but cannot be read: the hive is then empty and
// refuses writes, so that nothing that was not read gets overwritten. A file
// that is not a hive is kept aside and the hive starts empty.
bool RegistryHive::refresh(Reread reread) {
    if (batchDepth_ > 0 && loaded_) return readable_;  // the lock keeps the file as it is
    const Stamp stamp = currentStamp();
    if (loaded_ && stamp == stamp_ && reread == Reread::WhenChanged) return readable_;
    loaded_ = true;
    stamp_ = stamp;
    root_ = RegKey{};
    readable_ = !stamp.exists || load();
    return readable_;
}

bool RegistryHive::load() {
    QByteArray bytes;
    QString error;
    switch (readBounded(filePath_, bytes, error)) {
        case ReadResult::Unreadable:
            noteProblem(QStringLiteral("The settings file %1 cannot be read: %2. Settings will not "
                                       "be saved until it can be read.")
                            .arg(filePath_, error));
            return false;
        case ReadResult::Ok: {
            RegKey parsed;
            if (!parseFile(bytes, parsed, error)) break;
            root_ = std::move(parsed);
            return true;
        }
        case ReadResult::Broken: break;
    }
    return keepAside(error);
}

// Moves a file that is not a hive out of the way. When that fails the file
// stays, and so does the refusal to write over it.
bool RegistryHive::keepAside(const QString& reason) {
    const QString aside =
        filePath_ + QStringLiteral(".broken-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    if (::rename(QFile::encodeName(filePath_).constData(), QFile::encodeName(aside).constData()) != 0) {
        noteProblem(QStringLiteral("The settings file %1 could not be read (%2) and could not be "
                                   "kept aside: %3. The studio starts with default settings and "
                                   "will not save settings over it.")
                        .arg(filePath_, reason, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    stamp_ = currentStamp();
    noteProblem(QStringLiteral("The settings file %1 could not be read (%2). It was kept as %3 "
                               "and the studio starts with default settings.")
                    .arg(filePath_, reason, aside));
    return true;
}

bool RegistryHive::prepareFolder() {
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (QDir().mkpath(folder)) return true;
    noteProblem(QStringLiteral("The settings folder %1 cannot be created; settings will not "
                               "be saved.").arg(folder));
    return false;
}

std::unique_ptr<HiveLock> RegistryHive::lock() {
    auto held = std::make_unique<HiveLock>(filePath_);
    if (held->held()) return held;
    noteProblem(QStringLiteral("The settings folder %1 cannot be written; settings will not be "
                               "saved: %2")
                    .arg(QFileInfo(filePath_).absolutePath(),
                         QString::fromLocal8Bit(std::strerror(errno))));
    return nullptr;
}

// Removes the temporary files of writers killed before their rename: under the
// lock no other writer is at work. Earlier versions named them "<file>.XXXXXX".
void RegistryHive::removeStaleTempFiles() const {
    removeStaleReplacements(filePath_);
    const QFileInfo hive(filePath_);
    QDir folder = hive.absoluteDir();
    const QString pattern = hive.fileName() + QStringLiteral(".??????");
    static const QRegularExpression mkstempSuffix(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden))
        if (mkstempSuffix.match(name).hasMatch()) folder.remove(name);
}

bool RegistryHive::store(const RegKey& root) {
    removeStaleTempFiles();
    QString error;
    if (!replaceFile(filePath_, serialise(root), FileMode::Private, error)) {
        noteProblem(QStringLiteral("The settings file %1 cannot be written; settings will not be "
                                   "saved: %2").arg(filePath_, error));
        return false;
    }
    stamp_ = currentStamp();
    return true;
}

template <typename Change>
bool RegistryHive::modify(Change change) {
    if (batchDepth_ > 0) {
        if (!batchLock_ || !change(root_)) return false;
        batchDirty_ = true;
        return true;
    }
    if (!prepareFolder()) return false;
    const auto held = lock();
    if (!held) return false;
    if (!refresh(Reread::Always)) return false;
    RegKey updated = root_;
    if (!change(updated) || !store(updated)) return false;
    root_ = std::move(updated);
    return true;
}

// The batch starts from the file as it is now, read under the lock, so that
// its writes land on what other processes stored in the meantime.
bool RegistryHive::beginBatch() {
    if (batchDepth_ > 0) {
        ++batchDepth_;
        return batchLock_ != nullptr;
    }
    batchDirty_ = false;
    if (prepareFolder()) batchLock_ = lock();
    if (!refresh(Reread::Always)) batchLock_.reset();
    batchDepth_ = 1;
    return batchLock_ != nullptr;
}

bool RegistryHive::endBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0) return batchLock_ != nullptr;
    bool ok = batchLock_ != nullptr;
    if (ok && batchDirty_) ok = store(root_);
    batchLock_.reset();
    if (!ok) loaded_ = false;  // drop what could not be stored; the file is read again
    return ok;
}

RegKey* RegistryHive::findKey(const QString& key) {
    refresh();
    return descend(root_, splitKey(key), false);
}

bool RegistryHive::createKey(const QString& key) {
    if (!isStorableKey(key)) return false;
    if (findKey(key)) return true;
    return modify([&](RegKey& root) { return descend(root, splitKey(key), true) != nullptr; });
}

bool RegistryHive::keyExists(const QString& key) { return findKey(key) != nullptr; }

QStringList RegistryHive::subkeys(const QString& key) {
    QStringList names;
    if (const RegKey* k = findKey(key))
        for (const auto& [folded, sub] : k->subkeys) names << sub.name;
    return names;
}

QStringList RegistryHive::valueNames(const QString& key) {
    QStringList names;
    if (const RegKey* k = findKey(key))
        for (const auto& [folded, entry] : k->values) names << entry.first;
    return names;
}

bool RegistryHive::deleteKey(const QString& key) {
    const QStringList parts = splitKey(key);
    const RegKey* existing = findKey(key);
    if (parts.isEmpty() || !existing || !existing->subkeys.empty()) return false;
    return modify([&](RegKey& root) {
        RegKey* parent = descend(root, parts.mid(0, parts.size() - 1), false);
        if (!parent) return false;
        const auto it = parent->subkeys.find(fold(parts.last()));
        if (it == parent->subkeys.end() || !it->second.subkeys.empty()) return false;
        parent->subkeys.erase(it);
        return true;
    });
}

std::optional<RegValue> RegistryHive::readValue(const QString& key, const QString& name) {
    if (observer_) observer_(Access::Read, key, name);
    const RegKey* k = findKey(key);
    if (!k) return std::nullopt;
    const auto it = k->values.find(fold(name));
    if (it == k->values.end()) return std::nullopt;
    return it->second.second;
}

std::optional<uint32_t> RegistryHive::readDword(const QString& key, const QString& name) {
    const auto value = readValue(key, name);
    if (!value || value->type != RegType::Dword) return std::nullopt;
    return value->dword;
}

std::optional<QByteArray> RegistryHive::readString(const QString& key, const QString& name) {
    const auto value = readValue(key, name);
    if (!value || value->type != RegType::Sz) return std::nullopt;
    return value->data;
}

std::optional<QByteArray> RegistryHive::readBinary(const QString& key, const QString& name) {
    const auto value = readValue(key, name);
    if (!value || value->type != RegType::Binary) return std::nullopt;
    return value->data;
}

bool RegistryHive::writeValue(const QString& key, const QString& name, const RegValue& value) {
    if (observer_) observer_(Access::Write, key, name);
    if (!isStorableKey(key) || !isStorableValue(name, value)) return false;
    return modify([&](RegKey& root) {
        RegKey* k = descend(root, splitKey(key), true);
        auto it = k->values.find(fold(name));
        if (it == k->values.end())
            k->values.emplace(fold(name), std::make_pair(name, value));
        else
            it->second.second = value;  // keeps the name as first written
        return true;
    });
}

bool RegistryHive::writeDword(const QString& key, const QString& name, uint32_t value) {
    return writeValue(key, name, RegValue{RegType::Dword, {}, value});
}

bool RegistryHive::writeString(const QString& key, const QString& name, const QByteArray& value) {
    return writeValue(key, name, RegValue{RegType::Sz, value, 0});
}

bool RegistryHive::writeBinary(const QString& key, const QString& name, const QByteArray& value) {
    return writeValue(key, name, RegValue{RegType::Binary, value, 0});
}

bool RegistryHive::deleteValue(const QString& key, const QString& name) {
    const RegKey* k = findKey(key);
    if (!k || !k->values.count(fold(name))) return false;
    return modify([&](RegKey& root) {
        RegKey* target = descend(root, splitKey(key), false);
        return target && target->values.erase(fold(name)) > 0;
    });
}

bool RegistryHive::checkWritable() {
    return modify([](RegKey&) { return true; });
}

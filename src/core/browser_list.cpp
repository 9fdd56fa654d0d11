/*
 * Converts the browser list to and from its stored byte form, and holds small helpers for starting
 * a browser. BrowserListBytes writes the header and then the size-prefixed texts. ReadBrowserList
 * parses them through readRecords and BlobReader, empties the list on any failure, and then clamps
 * the role indexes to the list. The other functions take the file name from an application path,
 * find the tool bar's browser, and shape the location handed to a browser.
 */
#include "core/browser_list.h"

#include <QStringDecoder>
#include <QUrl>
#include <QtEndian>

namespace {

// The name by which the user's machine addresses itself, as in a site's
// default local web address ("http://localhost/").
const QString kLocalHostName = QStringLiteral("localhost");

void appendInt(QByteArray& bytes, int32_t value) {
    char word[4];
    qToLittleEndian(value, word);
    bytes.append(word, 4);
}

void appendText(QByteArray& bytes, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The stored size counts the terminating zero: "ab" is written as size 3, then 'a', 'b' and 0.
    appendInt(bytes, int32_t(utf8.size() + 1));
    bytes.append(utf8);
    bytes.append('\0');
}

// Walks the stored bytes; any read past the end, or any malformed text, makes
// the whole reader fail.
class BlobReader {
public:
    explicit BlobReader(const QByteArray& bytes) : bytes_(bytes) {}

    bool readInt(int32_t& value) {
        if (remaining() < 4) return false;
        value = qFromLittleEndian<int32_t>(bytes_.constData() + at_);
        at_ += 4;
        return true;
    }

    // A size-prefixed, zero-terminated UTF-8 text with no zero inside it.
    bool readText(QString& text) {
        int32_t size = 0;
        // The size must be at least 1 to hold the terminator, and a size larger than what remains
        // would run past the end.
        if (!readInt(size) || size < 1 || size > remaining()) return false;
        const QByteArrayView body(bytes_.constData() + at_, size - 1);
        // The last byte of the text must be its zero, and no other byte of it may be zero.
        if (bytes_.at(at_ + size - 1) != '\0' || body.contains('\0')) return false;
        // The Stateless flag makes this text decode on its own; hasError catches invalid UTF-8.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder.decode(body);
        if (decoder.hasError()) return false;
        at_ += size;
        return true;
    }

    qsizetype remaining() const { return bytes_.size() - at_; }

private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

// The smallest record: two sizes and two terminating zeros.
constexpr int kSmallestRecord = 10;

bool readRecords(const QByteArray& bytes, BrowserList& list) {
    BlobReader reader(bytes);
    int32_t count = 0;
    if (!reader.readInt(count) || !reader.readInt(list.primary) || !reader.readInt(list.secondary))
        return false;
    // Each record takes at least 10 bytes, so a count above remaining/10 cannot fit: with 25 bytes
    // left at most 2 records are allowed. This rejects huge or negative counts before the loop.
    if (count < 0 || count > reader.remaining() / kSmallestRecord) return false;
    for (int32_t i = 0; i < count; ++i) {
        QString name, application;
        if (!reader.readText(name) || !reader.readText(application)) return false;
        list.names << name;
        list.applications << application;
    }
    // Bytes left after the last record make the whole value invalid.
    return reader.remaining() == 0;
}

int indexInRange(int index, qsizetype count) { return index >= 0 && index < count ? index : -1; }

}  // namespace

QByteArray BrowserListBytes(const BrowserList& list) {
    QByteArray bytes;
    if (list.names.isEmpty()) return bytes;
    appendInt(bytes, int32_t(list.names.size()));
    appendInt(bytes, list.primary);
    appendInt(bytes, list.secondary);
    for (qsizetype i = 0; i < list.names.size(); ++i) {
        appendText(bytes, list.names[i]);
        // value(i) gives an empty text when applications is shorter than names, so each record
        // still has two texts.
        appendText(bytes, list.applications.value(i));
    }
    return bytes;
}

bool ReadBrowserList(const QByteArray& bytes, BrowserList& list) {
    list = BrowserList();
    // No bytes is the stored form of an empty list, not an error.
    if (bytes.isEmpty()) return true;
    if (!readRecords(bytes, list)) {
        list = BrowserList();
        return false;
    }
    list.primary = indexInRange(list.primary, list.names.size());
    list.secondary = indexInRange(list.secondary, list.names.size());
    // Keeps a browser from holding both roles; the secondary role gives way.
    if (list.secondary == list.primary) list.secondary = -1;
    return true;
}

QString BrowserFileName(const QString& application) {
    return application.mid(application.lastIndexOf(u'/') + 1);
}

int ButtonBrowserIndex(const BrowserList& list, const QString& selected) {
    for (qsizetype i = 0; i < list.applications.size(); ++i)
        if (list.applications[i].contains(selected)) return int(i);
    return -1;
}

QString PathToUrl(const QString& location) {
    if (!location.startsWith(u'/')) return location;
    // Only texts starting with '/' are converted; relative paths pass through unchanged, like web
    // addresses.
    return QString::fromUtf8(QUrl::fromLocalFile(location).toEncoded(QUrl::FullyEncoded));
}

bool TakesUrlOption(const QString& application) {
    const QString program = BrowserFileName(application);
    return program == QLatin1String("firefox") || program == QLatin1String("firefox-esr");
}

QString FirefoxLocation(const QString& location) {
    const qsizetype host = location.indexOf(kLocalHostName);
    return host < 0 ? location : location.mid(host);
}

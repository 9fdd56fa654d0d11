/*
 * Turns the raw bytes of FTP folder listings into FtpEntry records, from either MLSD fact lines or
 * Unix-style LIST lines. Both parsers split the data into lines, read each line on its own, skip
 * any line they cannot read, and keep an entry only when IsPlainEntryName accepts its name. MLSD
 * times are read as UTC digit strings. LIST times are read in the caller's UTC offset, placed in a
 * year relative to `now`, and returned in UTC.
 */
#include "platform/ftp_listing.h"

#include <QList>
#include <QTimeZone>

namespace {

// Splitting on LF and dropping a trailing CR accepts both CRLF and LF listings; a final line break
// leaves an empty last line, which both parsers skip.
QList<QByteArray> listingLines(const QByteArray& data) {
    QList<QByteArray> lines = data.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    return lines;
}

// The number written by `count` digits at `from`, or -1.
int digitsValue(const QByteArray& text, qsizetype from, int count) {
    // Any non-digit, or running past the end, gives -1; for example "2024" read from 0 with count
    // 4 gives 2024.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool addIfPlain(std::vector<FtpEntry>& entries, FtpEntry entry) {
    if (!IsPlainEntryName(entry.name)) return false;
    entries.push_back(std::move(entry));
    return true;
}

}  // namespace

// Read digit by digit: a listing holds thousands of these, and a parse
// through local time takes the C library's time-zone lock and checks the zone
// file for every one.
QDateTime ParseMachineTime(const QByteArray& value) {
    // Only the first fourteen digits are read, so "20240315120000.123" gives 12:00:00. A date-only
    // "20240315" yields hour -1, an invalid clock, and so an empty QDateTime.
    const QDate date(digitsValue(value, 0, 4), digitsValue(value, 4, 2), digitsValue(value, 6, 2));
    const QTime clock(digitsValue(value, 8, 2), digitsValue(value, 10, 2), digitsValue(value, 12, 2));
    if (!date.isValid() || !clock.isValid()) return {};
    return QDateTime(date, clock, Qt::UTC);
}

bool IsPlainEntryName(const QString& name) {
    // Rejects names that could leave the listed folder or break a path: empty, "." and "..",
    // either slash, and control characters including DEL.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
}

std::vector<FtpEntry> ParseMlsdListing(const QByteArray& data) {
    std::vector<FtpEntry> entries;
    for (const QByteArray& line : listingLines(data)) {
        // "fact=value;fact=value; name": the name follows the first space.
        const qsizetype space = line.indexOf(' ');
        if (space <= 0) continue;
        FtpEntry entry;
        entry.name = QString::fromUtf8(line.mid(space + 1));
        bool listed = false;
        for (const QByteArray& fact : line.left(space).split(';')) {
            const qsizetype equals = fact.indexOf('=');
            // Fact keys are matched without regard to case, and facts without a key are ignored.
            if (equals <= 0) continue;
            const QByteArray key = fact.left(equals).toLower();
            const QByteArray value = fact.mid(equals + 1);
            if (key == "type") {
                const QByteArray type = value.toLower();
                // Only "file" and "dir" are listed, so any other type, such as cdir or pdir, is
                // dropped.
                listed = type == "file" || type == "dir";
                entry.isFolder = type == "dir";
            } else if (key == "modify") {
                entry.modified = ParseMachineTime(value);
            } else if (key == "size") {
                entry.size = value.toLongLong();
            }
        }
        if (listed) addIfPlain(entries, std::move(entry));
    }
    return entries;
}

namespace {

int monthNumber(const QByteArray& name) {
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i)
        if (name.toLower() == months[i]) return i + 1;
    // Zero marks an unknown month, which unixTime treats as an unreadable date.
    return 0;
}

// "Mon DD HH:MM" (within the last year) or "Mon DD YYYY".
QDateTime unixTime(const QByteArray& month, const QByteArray& day, const QByteArray& yearOrTime,
                   int utcOffsetSeconds, const QDateTime& now) {
    const int monthValue = monthNumber(month);
    const int dayValue = day.toInt();
    if (monthValue == 0 || dayValue == 0) return {};
    const QTimeZone zone(utcOffsetSeconds);
    if (yearOrTime.contains(':')) {
        const QTime clock = QTime::fromString(QString::fromLatin1(yearOrTime), QStringLiteral("H:mm"));
        if (!clock.isValid()) return {};
        const QDateTime serverNow = now.toTimeZone(zone);
        QDateTime time(QDate(serverNow.date().year(), monthValue, dayValue), clock, zone);
        // The year is the server's current one unless that puts the date more than a day past the
        // server's now. For example, "Dec 30 10:00" seen on 2024-01-10 becomes 2023-12-30.
        if (time > serverNow.addDays(1)) time = time.addYears(-1);
        return time.toUTC();
    }
    // The year form means midnight in the server's zone; an impossible date such as Feb 30 gives
    // an empty time.
    const QDateTime time(QDate(yearOrTime.toInt(), monthValue, dayValue), QTime(0, 0), zone);
    return time.isValid() ? time.toUTC() : QDateTime();
}

}  // namespace

std::vector<FtpEntry> ParseUnixListing(const QByteArray& data, int utcOffsetSeconds,
                                       const QDateTime& now) {
    std::vector<FtpEntry> entries;
    for (const QByteArray& line : listingLines(data)) {
        // permissions links owner group size month day time-or-year name
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Fields come from the simplified line, but only regular files ('-') and folders ('d') are
        // kept; links and other kinds are skipped.
        if (fields.size() < 9 || (line[0] != '-' && line[0] != 'd')) continue;
        // The name is what follows the eighth field, spaces included.
        qsizetype at = 0;
        for (int field = 0; field < 8; ++field) {
            while (at < line.size() && line[at] == ' ') ++at;
            while (at < line.size() && line[at] != ' ') ++at;
        }
        // No name follows the eighth field.
        if (at >= line.size()) continue;
        FtpEntry entry;
        entry.name = QString::fromUtf8(line.mid(at + 1));
        entry.isFolder = line[0] == 'd';
        entry.size = fields[4].toLongLong();
        entry.modified = unixTime(fields[5], fields[6], fields[7], utcOffsetSeconds, now);
        // The "HH:MM" form is exact to the minute; the year form only to the day.
        entry.timeResolutionSeconds = fields[7].contains(':') ? 60 : 24 * 3600;
        addIfPlain(entries, std::move(entry));
    }
    return entries;
}

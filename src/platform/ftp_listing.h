#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

// One entry of a server folder listing. `modified` is UTC and invalid when the
// listing gave no usable time; the file was written at most
// `timeResolutionSeconds` after it (a listing that shows minutes or days cut
// the rest off). `size` is -1 when the listing gave none.
struct FtpEntry {
    QString name;
    bool isFolder = false;
    qint64 size = -1;
    QDateTime modified;
    int timeResolutionSeconds = 1;
};

// "YYYYMMDDHHMMSS[.sss]", UTC, as MLSD facts and MDTM replies give times;
// invalid when it is no such time.
QDateTime ParseMachineTime(const QByteArray& value);
// Parses an MLSD listing (times in UTC, to the second).
std::vector<FtpEntry> ParseMlsdListing(const QByteArray& data);
// Parses a Unix-style LIST listing; its times are read in the server's time
// zone, `utcOffsetSeconds` east of UTC, and a time without a year is placed in
// the twelve months up to `now`.
std::vector<FtpEntry> ParseUnixListing(const QByteArray& data, int utcOffsetSeconds,
                                       const QDateTime& now);

// A name a server may hand us that is safe to compare with a local name: not
// empty, not "." or "..", and free of separators and control characters.
bool IsPlainEntryName(const QString& name);

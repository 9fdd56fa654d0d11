#pragma once

#include <QByteArray>
#include <QStringList>

// The browsers pages are previewed in, in list order. Names and applications
// run parallel; an index is -1 when no browser has that role, and a browser
// is never both primary and secondary.
struct BrowserList {
    QStringList names;
    QStringList applications;
    int primary = -1;
    int secondary = -1;

    bool operator==(const BrowserList &) const = default;
};

// The stored form of the list ("Browser list"): little-endian count, primary
// and secondary, then for each browser its name and its application, each as a
// 32-bit size (length plus one) and the UTF-8 bytes with their terminating
// zero. An empty list is stored as no bytes at all.
QByteArray BrowserListBytes(const BrowserList& list);
// Reads the stored form into `list`. A value whose counts or sizes run past
// its end, that is negative, that leaves bytes over, or whose texts are not
// zero-terminated UTF-8 is rejected: `list` is then empty and the result false.
// Indexes outside the list become -1; no bytes at all is an empty list.
bool ReadBrowserList(const QByteArray& bytes, BrowserList& list);

// The executable's file name: the text after the last '/'.
QString BrowserFileName(const QString& application);
// The browser shown on the tool bar's button: the first whose application
// contains `selected` (letter case counts), or -1.
int ButtonBrowserIndex(const BrowserList& list, const QString& selected);

// A location as the browser is given it: an absolute file path becomes a
// fully percent-encoded file URL, anything else (a web address) stays as it is.
QString PathToUrl(const QString& location);
// True for the executables that take their page after "-url" (Firefox).
bool TakesUrlOption(const QString& application);
// Firefox is handed a testing-server address from the local host name on, the
// scheme and "//" before it dropped.
QString FirefoxLocation(const QString& location);

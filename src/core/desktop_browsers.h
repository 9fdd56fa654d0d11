#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/browser_list.h"

// A browser installed on the desktop: a desktop entry in an "applications"
// folder of the XDG data folders that handles text/html or http addresses.
struct DesktopBrowser {
    QString id;           // the desktop file ID ("firefox-esr.desktop")
    QString entryPath;    // the .desktop file
    QString name;         // Name
    QString icon;         // Icon: a theme icon name or an absolute path
    QString application;  // the program of Exec, as an absolute path
    QStringList exec;     // Exec split into arguments, field codes still in them
    bool isDefault = false;  // the system's default browser
};

// Every browser entry, the system's default browser first, then the others
// by desktop file ID. Entries that are hidden or whose program cannot be
// found are left out; an ID in a folder of higher precedence hides the same
// ID further down.
QList<DesktopBrowser> FindDesktopBrowsers();

// The browser list made from the desktop's browsers: the default first and
// primary, the next one secondary. `buttonBrowser` receives the executable
// file name of the browser for the tool bar's button (the default browser's,
// or the last one's when there is no default).
BrowserList DiscoverBrowsers(const QList<DesktopBrowser>& browsers, QString& buttonBrowser);

// The entry whose program is `application`, or null.
const DesktopBrowser* FindDesktopBrowser(const QList<DesktopBrowser>& browsers, const QString& application);

// An Exec value split into arguments by the quoting rules of desktop entries
// (escapes of the value, then double-quoted arguments).
QStringList SplitExec(const QString& exec);
// The arguments after the program for opening `url`: %u %U %f %F become the
// url (a file url as its path for %f %F), %i the icon option, %c the name, %k
// the entry's file, %% a percent sign; the deprecated codes vanish. Without a
// url code the url comes last.
QStringList ExpandExec(const DesktopBrowser& browser, const QString& url);

// The arguments a browser is started with on `location` (a file path, or a
// web address when `webAddress`): Firefox gets "-url" and the address (from
// the local host name on for a testing server's address); a browser with a
// desktop entry gets its Exec arguments; any other just the address.
QStringList BrowserArguments(const QString& application, const QString& location, bool webAddress,
                             const DesktopBrowser* entry);

// The Name of the first desktop entry (the user's folders first) whose Exec
// runs the program file `executable`; empty when none does. Links are followed
// on both sides, so /usr/bin/firefox matches the entry of the program it
// points to.
QString DesktopEntryNameFor(const QString& executable);

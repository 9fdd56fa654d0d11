/*
 * Finds the web browsers installed as desktop entries and builds the command lines that start
 * them. FindDesktopBrowsers walks the applications folders and reads each entry's Desktop Entry
 * group with readGroup. It keeps the executable entries that open web addresses or list
 * WebBrowser, sorts them by desktop file ID, and moves the user's mimeapps.list default to the
 * front. DiscoverBrowsers turns that list into a first BrowserList. BrowserArguments builds a
 * launch command through SplitExec and ExpandExec, and DesktopEntryNameFor maps an executable back
 * to an entry's name.
 */
#include "core/desktop_browsers.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The types a mimeapps.list default for web pages is looked up under.
const QStringList kBrowserTypes = {QStringLiteral("x-scheme-handler/http"), QStringLiteral("text/html")};
// What makes an entry a browser: opening web addresses. Editors of web pages
// list text/html alone and are not offered as browsers.
const QStringList kWebAddressTypes = {QStringLiteral("x-scheme-handler/http"),
                                      QStringLiteral("x-scheme-handler/https")};
const QString kEntryGroup = QStringLiteral("Desktop Entry");
const QString kDefaultsGroup = QStringLiteral("Default Applications");

// The keys of one group of a desktop entry or mimeapps.list file; localised
// keys ("Name[de]") are left out.
QHash<QString, QString> readGroup(const QString& path, const QString& group) {
    QHash<QString, QString> keys;
    QFile file(path);
    // An unreadable file gives no keys, which the readers treat like an entry without them.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Every group header switches the state, so keys under any later group with another
            // name are skipped.
            inGroup = line == u'[' + group + u']';
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inGroup || line.startsWith(u'#') || equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        // The first occurrence of a key wins; later duplicates in the group are ignored.
        if (!key.contains(u'[') && !keys.contains(key)) keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

// `text` with each `marker` and the character after it replaced by what
// `expand` makes of that character; a marker at the very end stays.
QString replaceEscapes(const QString& text, QChar marker, const std::function<QString(QChar)>& expand) {
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Example with the marker '\': "a\sb" has its "\s" handed to expand; a lone '\' as the
        // last character is kept as it stands.
        if (text[i] != marker || i + 1 == text.size())
            result += text[i];
        else
            result += expand(text[++i]);
    }
    return result;
}

// The escapes of a desktop entry's string values (\s \n \t \r \\).
QString unescapeValue(const QString& value) {
    return replaceEscapes(value, u'\\', [](QChar next) -> QString {
        if (next == u's') return QStringLiteral(" ");
        if (next == u'n') return QStringLiteral("\n");
        if (next == u't') return QStringLiteral("\t");
        if (next == u'r') return QStringLiteral("\r");
        // Any other escaped character stands for itself, so "\\" gives one backslash.
        return next;
    });
}

QStringList listValue(const QString& value) { return value.split(u';', Qt::SkipEmptyParts); }

bool handlesBrowsing(const QHash<QString, QString>& entry) {
    const QStringList types = listValue(entry.value(QStringLiteral("MimeType")));
    return listValue(entry.value(QStringLiteral("Categories"))).contains(QLatin1String("WebBrowser")) ||
           std::any_of(kWebAddressTypes.begin(), kWebAddressTypes.end(),
                       [&types](const QString& type) { return types.contains(type); });
}

std::optional<DesktopBrowser> readBrowserEntry(const QString& path, const QString& id) {
    const QHash<QString, QString> entry = readGroup(path, kEntryGroup);
    // Entries of another Type, hidden entries and entries that do not handle browsing are skipped.
    if (entry.value(QStringLiteral("Type")) != QLatin1String("Application") ||
        entry.value(QStringLiteral("Hidden")) == QLatin1String("true") || !handlesBrowsing(entry))
        return std::nullopt;
    DesktopBrowser browser;
    browser.id = id;
    browser.entryPath = path;
    browser.name = unescapeValue(entry.value(QStringLiteral("Name")));
    browser.icon = unescapeValue(entry.value(QStringLiteral("Icon")));
    browser.exec = SplitExec(unescapeValue(entry.value(QStringLiteral("Exec"))));
    // An entry without an Exec line has nothing to run.
    if (browser.exec.isEmpty()) return std::nullopt;
    const QString program = browser.exec.first();
    // A bare program name is looked up on PATH; an entry whose program cannot be found or is not
    // executable is left out.
    browser.application = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    if (browser.application.isEmpty() || !QFileInfo(browser.application).isExecutable()) return std::nullopt;
    return browser;
}

// The desktop entries' folders, the one of highest precedence first.
QStringList applicationFolders() {
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

// The folders that may hold a mimeapps.list, in the order they are consulted.
QStringList mimeAppsFiles() {
    QStringList names;
    // Desktop-specific files come first, lowercased: with XDG_CURRENT_DESKTOP "A:B" the names are
    // a-mimeapps.list, b-mimeapps.list and then mimeapps.list, each tried in every config folder
    // and then in every applications folder.
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        names << desktop.toLower() + QStringLiteral("-mimeapps.list");
    names << QStringLiteral("mimeapps.list");
    QStringList files;
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation) + applicationFolders();
    for (const QString& folder : folders)
        for (const QString& name : names) files << folder + u'/' + name;
    return files;
}

// The desktop file IDs the user's mimeapps.list files name as the default
// for web pages, the http handler before the text/html one.
QStringList defaultBrowserIds() {
    QStringList ids;
    const QStringList files = mimeAppsFiles();
    for (const QString& type : kBrowserTypes)
        for (const QString& file : files) ids << listValue(readGroup(file, kDefaultsGroup).value(type));
    return ids;
}

QString expandFieldCode(QChar code, const DesktopBrowser& browser, const QString& url, QStringList& arguments) {
    switch (code.unicode()) {
    // "%%" gives a literal percent sign.
    case u'%': return QStringLiteral("%");
    case u'u':
    case u'U': return url;
    case u'f':
    case u'F': {
        const QUrl address(url);
        // %f and %F get a local path when the URL is a file URL, and the URL itself otherwise.
        return address.isLocalFile() ? address.toLocalFile() : url;
    }
    case u'c': return browser.name;
    case u'k': return browser.entryPath;
    case u'i':
        // %i adds "--icon" and the icon as two arguments of their own, ahead of the argument being
        // expanded, and expands to nothing in place.
        if (!browser.icon.isEmpty()) arguments << QStringLiteral("--icon") << browser.icon;
        return {};
    default: return {};  // %d %D %n %N %v %m and unknown codes
    }
}

bool isUrlCode(QChar code) { return QStringLiteral("uUfF").contains(code); }

// The program file a program word of an Exec line names, links followed;
// empty when there is none.
QString canonicalProgram(const QString& program) {
    // A word with a slash is taken as a path; any other word is searched for on PATH.
    const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

}  // namespace

QStringList SplitExec(const QString& exec) {
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Inside quotes a backslash takes the next character literally; outside quotes a backslash
        // is kept as an ordinary character.
        if (quoted && c == u'\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            // A quote opens an argument even when nothing follows, so "" yields one empty
            // argument.
            inArgument = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument) arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments << current;
    return arguments;
}

QStringList ExpandExec(const DesktopBrowser& browser, const QString& url) {
    QStringList arguments;
    bool urlPlaced = false;
    // Starts at 1, because the program word itself is not one of the arguments.
    for (qsizetype a = 1; a < browser.exec.size(); ++a) {
        const QString& argument = browser.exec[a];
        const QString expanded = replaceEscapes(argument, u'%', [&](QChar code) -> QString {
            if (isUrlCode(code)) {
                if (urlPlaced) return {};  // one page is opened, even for a list code
                urlPlaced = true;
            }
            return expandFieldCode(code, browser, url, arguments);
        });
        // A code that stands alone and expands to nothing leaves no empty argument.
        if (!expanded.isEmpty() || !argument.startsWith(u'%')) arguments << expanded;
    }
    // With no URL code in Exec the URL goes last: Exec "prog --new" gives "--new" and then the
    // URL.
    if (!urlPlaced) arguments << url;
    return arguments;
}

QList<DesktopBrowser> FindDesktopBrowsers() {
    QList<DesktopBrowser> browsers;
    QSet<QString> seen;
    for (const QString& folder : applicationFolders()) {
        QDirIterator entries(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            // The desktop file ID is the path below the folder with '/' turned into '-':
            // "sub/app.desktop" gives "sub-app.desktop".
            const QString id = path.mid(folder.size() + 1).replace(u'/', u'-');
            // Folders come in order of highest precedence first, so an ID seen once shadows later
            // entries with the same ID, even when the first one was not a browser.
            if (seen.contains(id)) continue;
            seen.insert(id);
            if (std::optional<DesktopBrowser> browser = readBrowserEntry(path, id)) browsers << *browser;
        }
    }
    std::sort(browsers.begin(), browsers.end(),
              [](const DesktopBrowser& a, const DesktopBrowser& b) { return a.id < b.id; });
    for (const QString& id : defaultBrowserIds()) {
        const auto found = std::find_if(browsers.begin(), browsers.end(),
                                        [&id](const DesktopBrowser& browser) { return browser.id == id; });
        if (found == browsers.end()) continue;
        found->isDefault = true;
        // rotate moves the default to the front and keeps the others in ID order; only the first
        // default that matches is used.
        std::rotate(browsers.begin(), found, found + 1);
        break;
    }
    return browsers;
}

BrowserList DiscoverBrowsers(const QList<DesktopBrowser>& browsers, QString& buttonBrowser) {
    BrowserList list;
    for (const DesktopBrowser& browser : browsers) {
        list.names << browser.name;
        list.applications << browser.application;
    }
    if (list.names.isEmpty()) return list;
    // The button gets the default browser when there is one, else the last browser in ID order;
    // only the file name is kept.
    buttonBrowser =
        BrowserFileName(browsers.first().isDefault ? list.applications.first() : list.applications.last());
    list.primary = 0;
    // The first browser becomes primary, and the second becomes secondary when there are two or
    // more.
    if (list.names.size() > 1) list.secondary = 1;
    return list;
}

const DesktopBrowser* FindDesktopBrowser(const QList<DesktopBrowser>& browsers, const QString& application) {
    for (const DesktopBrowser& browser : browsers)
        if (browser.application == application) return &browser;
    return nullptr;
}

QStringList BrowserArguments(const QString& application, const QString& location, bool webAddress,
                             const DesktopBrowser* entry) {
    // Executables that TakesUrlOption accepts skip the desktop entry and get "-url" with the
    // location, a web address first cut by FirefoxLocation.
    if (TakesUrlOption(application))
        return {QStringLiteral("-url"), PathToUrl(webAddress ? FirefoxLocation(location) : location)};
    const QString url = PathToUrl(location);
    // Without a matching entry, the URL is the only argument.
    return entry ? ExpandExec(*entry, url) : QStringList{url};
}

QString DesktopEntryNameFor(const QString& executable) {
    // Comparing canonical paths follows symbolic links; an executable that does not exist gives an
    // empty path and no name.
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    if (wanted.isEmpty()) return {};
    for (const QString& folder : applicationFolders()) {
        QStringList paths;
        QDirIterator entries(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (entries.hasNext()) paths << entries.next();
        // The paths are sorted so that the same entry matches on every run; the first folder with
        // a match wins.
        paths.sort();
        for (const QString& path : paths) {
            const QHash<QString, QString> entry = readGroup(path, kEntryGroup);
            if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) continue;
            const QString name = unescapeValue(entry.value(QStringLiteral("Name")));
            const QStringList exec = SplitExec(unescapeValue(entry.value(QStringLiteral("Exec"))));
            // Entries without a Name or an Exec are skipped; unlike readBrowserEntry, the Type and
            // browsing checks are not applied here.
            if (!name.isEmpty() && !exec.isEmpty() && canonicalProgram(exec.first()) == wanted) return name;
        }
    }
    return {};
}

/*
 * Finds the display name that a desktop entry gives a program file. DesktopEntryNameFor resolves
 * the executable to its real path. It then walks the XDG applications folders in precedence order,
 * and each folder's .desktop files in sorted order. readEntry takes Name, Exec and Hidden from the
 * main group, and programOf and canonicalProgram resolve Exec's program. The first visible, named
 * entry whose program path matches wins.
 */
#include "core/desktop_entry_name.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

struct DesktopEntry {
    QString name;
    QString exec;
    bool hidden = false;
};

// Undoes the escapes of a desktop entry's string values.
QString unescaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end is kept. An unknown escape yields its own character, so a
        // doubled backslash becomes one.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == 's') out += ' ';
        else if (next == 'n') out += '\n';
        else if (next == 't') out += '\t';
        else if (next == 'r') out += '\r';
        else out += next;
    }
    return out;
}

// The keys of the [Desktop Entry] group that tell which program it runs.
DesktopEntry readEntry(const QString& path) {
    DesktopEntry entry;
    QFile file(path);
    // An unreadable file yields an entry with no Name, which the caller skips.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return entry;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Lines outside [Desktop Entry] and lines with no key before '=' are skipped. A repeated
        // key keeps its last value.
        if (!inMainGroup || equals <= 0) continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Name")) entry.name = unescaped(value);
        else if (key == QStringLiteral("Exec")) entry.exec = value;
        else if (key == QStringLiteral("Hidden")) entry.hidden = value == QStringLiteral("true");
    }
    return entry;
}

// The program word of an Exec line: the first word, or the first quoted
// argument with its escapes undone.
QString programOf(const QString& exec) {
    // Without a leading quote, escapes stay in the word. An unclosed quote takes the rest of the
    // line.
    if (!exec.startsWith('"')) return exec.section(' ', 0, 0, QString::SectionSkipEmpty);
    QString program;
    for (qsizetype i = 1; i < exec.size(); ++i) {
        if (exec[i] == '"') break;
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        program += exec[i];
    }
    return program;
}

QString canonicalProgram(const QString& program) {
    const QString path = program.contains('/') ? program : QStandardPaths::findExecutable(program);
    // A bare name missing from PATH, or a path that does not exist, gives empty, which never
    // equals the caller's nonempty path.
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

QStringList desktopFilesIn(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    // Sorting fixes which entry wins within one folder, whatever order the iterator returns files
    // in.
    files.sort();
    return files;
}

}  // namespace

QString DesktopEntryNameFor(const QString& executable) {
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    // A file that does not exist has no canonical path, so nothing could match it.
    if (wanted.isEmpty()) return {};
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        for (const QString& path : desktopFilesIn(folder)) {
            const DesktopEntry entry = readEntry(path);
            if (!entry.hidden && !entry.name.isEmpty() && canonicalProgram(programOf(entry.exec)) == wanted)
                return entry.name;
        }
    }
    return {};
}

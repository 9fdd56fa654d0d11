/*
 * Reads the installed extensions from the manifests stored in the data folder's PluginInfo/ and
 * reads a package's manifest during installation. Every reading method opens the file at the
 * working manifest path, so callers set it first; LoadInstalled moves it to each stored manifest
 * in turn and leaves it at the last. Manifests larger than kMaxManifestSize are not parsed.
 * ReadManifest yields the displayed record, ListManifestFiles the source and destination pairs,
 * checked by ResolveManifestDestination and, for a package, memberFile; CheckPackage adds the
 * replacement question. Unreadable stored manifests become broken entries; valid ones are sorted
 * by a stored order.
 */
#include "extensions/extension_list.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>

#include "core/settings_store.h"
#include "extensions/manifest_paths.h"
#include "extensions/package_reader.h"
#include "extensions/xml_reader.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/registry_hive.h"

namespace {

constexpr qsizetype kMaxNameLength = 256;

// A manifest's path as a message can show it: control characters spelt out, cut to a length.
QString printable(const QString& path) {
    QString shown;
    // The path is cut before the escaping, so the result may be longer than kMaxNameLength; a tab
    // becomes "\x09".
    for (const QChar c : path.left(kMaxNameLength))
        shown += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return shown;
}

constexpr qsizetype kMaxDescriptionLength = 16384;

QString attribute(const CXmlReader& reader, const char* name) {
    return QString::fromUtf8(reader.GetAttribute(name));
}

// Calls `visit(source, destination)` for each child of the `files` element that
// is the reader's current child; false when there is none.
bool forEachFile(CXmlReader& reader,
                 const std::function<bool(const QString&, const QString&)>& visit) {
    // Enters the files element; each FindChild reaches the next entry, whose attributes are read
    // inside it before stepping back out so the search continues among its siblings. Stopping
    // early through `visit` still returns true.
    if (!reader.EnterChild()) return false;
    while (reader.FindChild()) {
        reader.EnterChild();
        const QString source = attribute(reader, "source");
        const QString destination = attribute(reader, "destination");
        reader.LeaveToParent();
        if (!visit(source, destination)) break;
    }
    return true;
}

bool endsWithNoCase(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

// A manifest's source names a file this package brought: a member in its own
// extraction folder, never a path outside it.
std::optional<QString> memberFile(const QString& extractionFolder, const QString& source) {
    // An empty result means the name cannot be a package member.
    const QString member = packageMemberPath(source.toUtf8());
    if (member.isEmpty()) return std::nullopt;
    const QFileInfo file(extractionFolder + member);
    // A link is refused so that copying it cannot read a file from outside the extraction folder.
    if (!file.isFile() || file.isSymLink()) return std::nullopt;
    return file.filePath();
}

// The path a manifest entry is recorded under: its place in the data folder.
QString recordedPath(const QString& source, const QString& destination) {
    // Without a destination the entry is recorded under the source's file name; a destination that
    // cannot be resolved gives an empty path.
    if (destination.isEmpty()) return ManifestSourceFileName(source);
    const std::optional<QString> relative = ResolveManifestDestination(source, destination);
    return relative ? '/' + *relative : QString();
}

}  // namespace

QString CExtensionList::dataFolder() { return Environment::dataFolder(); }

QString CExtensionList::inDataFolder(const QString& relative) {
    // One leading '/' is dropped because the data folder ends with one: "/PluginInfo/a.mxi"
    // becomes the data folder plus "PluginInfo/a.mxi".
    return dataFolder() + (relative.startsWith('/') ? relative.mid(1) : relative);
}

bool CExtensionList::IsCompatible(const CXmlReader& reader, bool quiet) const {
    // Any value other than "true" in any letter case, or no attribute at all, makes the manifest
    // incompatible.
    if (attribute(reader, "kestrova").toLower() == QLatin1String("true")) return true;
    if (!quiet)
        showMessage(QStringLiteral("\"%1\" extension is incompatible with current version of Kestrova.")
                        .arg(attribute(reader, "name")),
                    {}, Prompts::Icon::Warning);
    return false;
}

bool CExtensionList::ReadManifest(PluginDescription& record, bool quiet) {
    CXmlReader reader;
    // A missing file has size 0, passes this test and then fails to load.
    if (quint64(QFileInfo(manifestPath_).size()) > kMaxManifestSize) return false;
    if (!reader.LoadFile(manifestPath_) || !reader.FindChild()) return false;
    record.name = attribute(reader, "name");
    record.version = attribute(reader, "version");
    if (!IsCompatible(reader, quiet)) return false;
    // A manifest with no description is rejected; the fields already filled stay in `record`.
    if (!reader.FindChild("description")) return false;
    record.description = QString::fromUtf8(reader.GetChildText()).trimmed();
    // Texts shown in lists and windows: a huge one would make them unusable.
    if (record.name.size() > kMaxNameLength || record.version.size() > kMaxNameLength ||
        record.description.size() > kMaxDescriptionLength) {
        if (!quiet) showMessage(QStringLiteral("Incorrect format of file?"));
        return false;
    }
    if (!reader.FindChild("files")) return false;
    bool haveDll = false;
    bool haveIcon = false;
    // The first source ending in a plug-in suffix gives the plug-in file and the first ending in
    // "gif" the icon; the walk stops once both are found. A manifest with neither is still valid.
    return forEachFile(reader, [&](const QString& source, const QString& destination) {
        if (source.isEmpty()) return true;
        if (!haveDll && (endsWithNoCase(source, ".so") || endsWithNoCase(source, "dll"))) {
            record.dll = recordedPath(source, destination);
            haveDll = true;
        } else if (!haveIcon && endsWithNoCase(source, "gif")) {
            record.icon = recordedPath(source, destination);
            haveIcon = true;
        }
        return !(haveDll && haveIcon);
    });
}

bool CExtensionList::ListManifestFiles(const QString& extractionFolder, QStringList& sources,
                                       QStringList& destinations, QStringList* refusals) {
    CXmlReader reader;
    if (quint64(QFileInfo(manifestPath_).size()) > kMaxManifestSize || !reader.LoadFile(manifestPath_) ||
        !reader.FindSibling() || !reader.FindChild("files"))
        return false;
    const QString folder = Environment::withSlash(extractionFolder);
    bool valid = true;
    forEachFile(reader, [&](const QString& source, const QString& destination) {
        // Entries missing a source or a destination are skipped without making the manifest
        // invalid.
        if (source.isEmpty() || destination.isEmpty()) return true;
        const std::optional<QString> target = ResolveManifestDestination(source, destination);
        const std::optional<QString> member =
            extractionFolder.isEmpty() ? std::optional<QString>(QString()) : memberFile(folder, source);
        // A bad entry makes the manifest invalid, but the good ones are still
        // listed: removal takes away what it safely can. A second manifest
        // would show as an extension of its own.
        const bool control = std::any_of(destination.begin(), destination.end(),
                                         [](QChar c) { return c.unicode() < 0x20; });
        // The first matching problem is reported: a destination that both holds a control
        // character and climbs out is refused for the control character.
        const QString problem = control ? QStringLiteral("its destination holds a control character")
                                : !target ? QStringLiteral("it would go outside the extensions' folder")
                                : target->startsWith(QLatin1String("PluginInfo/"))
                                    ? QStringLiteral("it would go among the installed extensions' manifests")
                                : !member ? QStringLiteral("the package holds no such file")
                                          : QString();
        if (!problem.isEmpty()) {
            if (refusals)
                *refusals << QStringLiteral("%1 to %2: %3")
                                 .arg(printable(source), printable(destination), problem);
            valid = false;
            return true;
        }
        sources << *member;
        // Destinations are absolute paths inside the data folder.
        destinations << dataFolder() + *target;
        return true;
    });
    return valid;
}

// The name is the manifest's own when it can be read at all, cut to a
// length and to characters a list can show.
PluginDescription CExtensionList::BrokenEntry(const QString& fileName) const {
    PluginDescription entry;
    entry.manifest = QStringLiteral("/PluginInfo/") + fileName;
    CXmlReader reader;
    // Oversized or unparsable manifests keep an empty name here and fall back to the file name
    // below.
    if (quint64(QFileInfo(manifestPath_).size()) <= kMaxManifestSize && reader.LoadFile(manifestPath_) &&
        reader.FindChild())
        entry.name = attribute(reader, "name").left(kMaxNameLength);
    // Control characters are removed after the cut, so the name may end up shorter than
    // kMaxNameLength.
    entry.name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    if (entry.name.trimmed().isEmpty()) entry.name = fileName;
    entry.version = QStringLiteral("broken");
    entry.description = QStringLiteral("The stored manifest %1 is not valid, so this extension cannot be "
                                       "used. Remove takes away what can be removed safely.")
                            .arg(fileName);
    return entry;
}

void CExtensionList::LoadInstalled(bool quiet) {
    // Both lists are rebuilt from scratch; a manifest that disappeared leaves no entry behind.
    entries_.clear();
    broken_.clear();
    const QDir folder(dataFolder() + QStringLiteral("PluginInfo"));
    QList<PluginDescription> found;
    for (const QString& file : folder.entryList({QStringLiteral("*.mxi")}, QDir::Files, QDir::Name)) {
        PluginDescription record;
        manifestPath_ = folder.filePath(file);
        if (!ReadManifest(record, quiet)) {
            broken_ << BrokenEntry(file);
            continue;
        }
        record.manifest = QStringLiteral("/PluginInfo/") + file;
        record.order = int32_t(RegistryHive::instance()
                                   .readDword(sectionPath(kPluginsOrderSection), record.name)
                                   .value_or(100));
        found << record;
    }
    // A stable sort keeps the file-name order among equal orders: A(100), B(5), C(100) becomes B,
    // A, C.
    std::stable_sort(found.begin(), found.end(),
                     [](const PluginDescription& a, const PluginDescription& b) { return a.order < b.order; });
    entries_ = found;
}

int CExtensionList::CheckPackage(int& index) {
    // Stays -1 unless the user agrees to a replacement.
    index = -1;
    CXmlReader reader;
    if (!reader.LoadFile(manifestPath_) || !reader.FindChild()) return 0;
    if (!IsCompatible(reader, false)) return 0;
    PluginDescription incoming;
    if (!ReadManifest(incoming, false)) return 0;
    for (int i = 0; i < size(); ++i) {
        const PluginDescription& installed = entries_[i];
        // Extensions without a plug-in file are never taken for one another.
        if (incoming.dll.isEmpty() || installed.dll != incoming.dll) continue;
        // The same version is installed again without a question, replacing nothing.
        if (installed.version == incoming.version) continue;
        const QString question =
            QStringLiteral("Version %1 of %2 plugin is already installed. Do you want to replace it with version %3?")
                .arg(installed.version, installed.name, incoming.version);
        // The owner window is asked for only when the question is actually shown.
        QWidget* owner = promptOwner_ ? promptOwner_() : nullptr;
        if (Prompts::current().message(owner, question, QStringLiteral("Version Conflict"),
                                       Prompts::Icon::None, Prompts::Buttons::YesNo) != Prompts::Yes)
            return -1;
        index = i;
        return 1;
    }
    return 1;
}

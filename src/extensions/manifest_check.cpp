/*
 * Checks an extension manifest before it is packed or installed, and reports each installer rule
 * it breaks as an error or warning tied to a line. CheckManifest builds a one-shot ManifestChecker
 * over the text and runs it. Run rejects an oversize or malformed document; otherwise CheckRoot
 * checks the root's attributes and its description and files children. CheckFiles then checks each
 * file entry against the package, through the hasMember callback, and against
 * ResolveManifestDestination. Findings build up in the order they are found, and HasErrors decides
 * whether the installer would refuse the package.
 */
#include "extensions/manifest_check.h"

#include <algorithm>

#include "extensions/manifest_paths.h"
#include "extensions/package_reader.h"
#include "extensions/xml_reader.h"

namespace {

using Kind = ManifestFinding::Kind;

// The limits the installed-extension list keeps to.
constexpr qsizetype kMaxNameLength = 256;
constexpr qsizetype kMaxDescriptionLength = 16384;

// Walks the manifest's elements the way the installer reads them, noting
// every rule one of them breaks.
class ManifestChecker {
public:
    // Both text_ and hasMember_ are kept by reference, so the checker must run while the caller's
    // array and callback are still alive, as CheckManifest does by running a temporary at once.
    ManifestChecker(const QByteArray& text, const std::function<bool(const QString&)>& hasMember)
        : text_(text), reader_(text), hasMember_(hasMember) {}

    // Only the first failing stage is reported: an oversize or malformed document is never walked,
    // and of several top-level elements only the first is checked as the root.
    QList<ManifestFinding> Run() {
        if (quint64(text_.size()) > kMaxManifestSize) {
            add(Kind::Error, 1, QStringLiteral("the manifest is larger than %1 bytes").arg(kMaxManifestSize));
        } else if (!reader_.IsValidDocument()) {
            add(Kind::Error, firstBadLine(0),
                QStringLiteral("not well-formed XML (%1)").arg(QString::fromUtf8(reader_.GetStatusText())));
        } else if (const QList<uint32_t> top = children(0); top.isEmpty()) {
            add(Kind::Error, 1, QStringLiteral("no root element"));
        } else {
            CheckRoot(top.first());
        }
        return findings_;
    }

private:
    int lineOf(uint32_t element) const {
        return element == 0 ? 1 : int(text_.left(reader_.element(element).start).count('\n')) + 1;
    }
    void add(Kind kind, int line, const QString& text) { findings_.append({kind, line, text}); }

    // The first element, depth first, where the parser found a fault.
    int firstBadLine(uint32_t element) const {
        constexpr uint32_t kFaults = XmlElementEntry::kNotWellFormed | XmlElementEntry::kEndedByImplication;
        for (uint32_t child : children(element)) {
            if (reader_.element(child).flagsLevel & kFaults) return lineOf(child);
            // A line of 1 from a child means nothing faulty was found beneath it, so the search
            // moves on to the next sibling.
            if (const int line = firstBadLine(child); line > 1) return line;
        }
        return 1;
    }

    QList<uint32_t> children(uint32_t element) const {
        QList<uint32_t> list;
        for (uint32_t e = reader_.element(element).firstChild; e != 0; e = reader_.element(e).nextSibling)
            list << e;
        return list;
    }

    QByteArray nameOf(uint32_t element) const {
        const XmlElementEntry& entry = reader_.element(element);
        const QByteArray tag = text_.mid(entry.start + 1, entry.startTagLength());
        qsizetype end = 0;
        while (end < tag.size() && !QByteArrayView(" \t\r\n/>").contains(tag[end])) ++end;
        return tag.left(end);
    }

    QString attribute(uint32_t element, const char* name) const {
        return QString::fromUtf8(reader_.GetAttributeOf(element, name));
    }

    void CheckRoot(uint32_t root) {
        const int line = lineOf(root);
        const QString name = attribute(root, "name");
        const QString version = attribute(root, "version");
        // Compared case-insensitively, so kestrova="TRUE" passes; a missing attribute reads as
        // empty and fails.
        if (attribute(root, "kestrova").toLower() != QLatin1String("true"))
            add(Kind::Error, line,
                QStringLiteral("the root element must carry kestrova=\"true\"; the installer says: "
                               "\"%1\" extension is incompatible with current version of Kestrova.")
                    .arg(name));
        if (name.isEmpty())
            add(Kind::Warning, line,
                QStringLiteral("the root element has no name; the Plugins bar and the plug-in order know an "
                               "extension by it"));
        if (version.isEmpty())
            add(Kind::Warning, line,
                QStringLiteral("the root element has no version; the installer tells versions apart by it"));
        if (name.size() > kMaxNameLength || version.size() > kMaxNameLength)
            add(Kind::Error, line,
                QStringLiteral("name and version may hold at most %1 characters").arg(kMaxNameLength));
        const QList<uint32_t> parts = children(root);
        if (parts.isEmpty()) {
            add(Kind::Error, line, QStringLiteral("the root element holds no elements"));
            return;
        }
        // Index of the first child named `wanted` at or after `from`, or -1 when there is none.
        const auto find = [&](const QByteArray& wanted, qsizetype from) {
            for (qsizetype i = from; i < parts.size(); ++i)
                if (nameOf(parts[i]) == wanted) return i;
            return qsizetype(-1);
        };
        // Searching from index 1 follows the installer: with children description, files, no
        // description is found, and the error points at the first child's line.
        const qsizetype description = find("description", 1);
        if (description < 0 && find("description", 0) == 0)
            add(Kind::Error, lineOf(parts[0]),
                QStringLiteral("description must not be the root's first element: the installer looks for it "
                               "after the first one"));
        else if (description < 0)
            add(Kind::Error, line, QStringLiteral("no description element"));
        else if (QString::fromUtf8(reader_.GetText(parts[description])).trimmed().size() > kMaxDescriptionLength)
            add(Kind::Error, lineOf(parts[description]),
                QStringLiteral("the description may hold at most %1 characters").arg(kMaxDescriptionLength));
        // files is searched from the start, so a files element placed before a later description
        // is found and reported as out of order rather than as missing.
        const qsizetype files = find("files", 0);
        if (files < 0) {
            add(Kind::Error, line, QStringLiteral("no files element"));
            return;
        }
        if (description >= 0 && files < description)
            add(Kind::Error, lineOf(parts[files]), QStringLiteral("files must come after description"));
        CheckFiles(parts[files]);
    }

    void CheckFiles(uint32_t files) {
        int listed = 0;
        bool module = false;
        for (uint32_t file : children(files)) {
            const int line = lineOf(file);
            const QString source = attribute(file, "source");
            const QString destination = attribute(file, "destination");
            // The first .so file is the plug-in, whether it is installed or not.
            if (!module && source.endsWith(QLatin1String(".so"), Qt::CaseInsensitive)) {
                module = true;
                // Only this first .so entry must have a destination; later .so entries are checked
                // like ordinary files.
                if (destination.isEmpty())
                    add(Kind::Error, line,
                        QStringLiteral("the plug-in file \"%1\" (the first .so file) needs a destination: the "
                                       "installer refuses a package that does not install its plug-in")
                            .arg(source));
            }
            // Such entries neither count towards `listed` nor have their source checked, but a .so
            // entry without a destination has already set `module` above.
            if (source.isEmpty() || destination.isEmpty()) {
                add(Kind::Warning, line, QStringLiteral("an entry without source or destination is not installed"));
                continue;
            }
            ++listed;
            // An empty result means the source is absolute, names a drive, or has an empty, "." or
            // ".." segment; only a usable '/' path is passed to hasMember_.
            const QString member = packageMemberPath(source.toUtf8());
            if (member.isEmpty())
                add(Kind::Error, line,
                    QStringLiteral("source \"%1\" must be a relative path inside the package").arg(source));
            else if (!hasMember_(member))
                add(Kind::Error, line, QStringLiteral("source \"%1\" is not in the package").arg(source));
            // Checked even when the source failed, so one entry can yield two errors.
            if (!ResolveManifestDestination(source, destination))
                add(Kind::Error, line,
                    QStringLiteral("destination \"%1\" must be a first segment, which stands for the data folder "
                                   "(as in $app/Plugins/Menu), and a relative path inside it")
                        .arg(destination));
        }
        // When nothing installable is listed, the missing-plug-in warning is not added as well.
        if (listed == 0)
            add(Kind::Error, lineOf(files), QStringLiteral("files lists no file to install"));
        else if (!module)
            add(Kind::Warning, lineOf(files),
                QStringLiteral("no source ends in .so: the extension brings no plug-in to run"));
    }

    const QByteArray& text_;
    CXmlReader reader_;
    const std::function<bool(const QString&)>& hasMember_;
    QList<ManifestFinding> findings_;
};

}  // namespace

QList<ManifestFinding> CheckManifest(const QByteArray& manifest,
                                     const std::function<bool(const QString&)>& hasMember) {
    return ManifestChecker(manifest, hasMember).Run();
}

// Warnings alone, or an empty list, give false.
bool HasErrors(const QList<ManifestFinding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const ManifestFinding& finding) { return finding.kind == Kind::Error; });
}

#include "extensions/manifest_paths.h"

#include <QStringList>
#include <algorithm>

namespace {

// A control character (a zero above all: the name would end there) is in no path the studio writes.
bool staysInside(const QString& relative) {
    if (relative.isEmpty() || relative.startsWith('/') || relative.endsWith('/')) return false;
    if (std::any_of(relative.begin(), relative.end(), [](QChar c) { return c.unicode() < 0x20; })) return false;
    for (const QString& segment : relative.split('/'))
        if (segment == QLatin1String("..") || segment == QLatin1String(".")) return false;
    return true;
}

}  // namespace

QString ManifestSourceFileName(const QString& source) {
    const QString path = QString(source).replace('/', '\\');
    return path.mid(path.lastIndexOf('\\') + 1);
}

std::optional<QString> ResolveManifestDestination(const QString& source,
                                                  const QString& destination) {
    QString path = QString(destination).replace('/', '\\');
    const qsizetype firstSeparator = path.indexOf('\\');
    // A bare name goes to the data folder too, not to wherever the studio was started.
    if (firstSeparator >= 0) {
        path = path.mid(firstSeparator + 1);
        if (path.isEmpty() || path.startsWith('\\') || (path.size() >= 2 && path[1] == ':'))
            return std::nullopt;
        if (!path.contains('.')) {
            if (!path.endsWith('\\')) path += '\\';
            path += ManifestSourceFileName(source);
        }
    }
    path.replace('\\', '/');
    if (!staysInside(path)) return std::nullopt;
    return path;
}

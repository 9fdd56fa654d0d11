/*
 * Reads a plug-in under development from its folder. The folder must hold exactly one .mxi
 * manifest, which CExtensionList parses and lists. The module and icon the manifest installs are
 * then mapped back to their files in the folder. Each failure is reported through plugin.problem,
 * with the folder shown in native separators.
 */
#include "extensions/development_plugin.h"

#include <QDir>

#include "extensions/extension_list.h"

namespace {

// The file of the folder that the manifest installs as `installed`, or empty.
QString sourceOf(const QString& installed, const QStringList& sources, const QStringList& destinations) {
    if (installed.isEmpty()) return {};
    // Sources and destinations are parallel lists; when the destination is not listed, indexOf
    // gives -1 and value(-1) gives an empty string.
    return sources.value(destinations.indexOf(CExtensionList::inDataFolder(installed)));
}

}  // namespace

DevelopmentPlugin ReadDevelopmentPlugin(const QString& folder) {
    DevelopmentPlugin plugin;
    const QString shown = QDir::toNativeSeparators(folder);
    // Sorted by name; none or two manifests both end here with a problem.
    const QStringList manifests = QDir(folder).entryList({QStringLiteral("*.mxi")}, QDir::Files, QDir::Name);
    if (manifests.size() != 1) {
        plugin.problem = QStringLiteral("The plug-in folder %1 must hold one manifest (.mxi); it holds %2.")
                             .arg(shown)
                             .arg(manifests.size());
        return plugin;
    }
    CExtensionList reader;
    reader.setManifestPath(QDir(folder).filePath(manifests.first()));
    QStringList sources;
    QStringList destinations;
    // The files are listed only once the manifest has been read.
    if (!reader.ReadManifest(plugin.entry, true) ||
        !reader.ListManifestFiles(folder + QLatin1Char('/'), sources, destinations)) {
        plugin.problem = QStringLiteral("The manifest %1 in %2 cannot be installed as it stands, so it is not run "
                                        "either; \"mxpack check\" says what is wrong.")
                             .arg(manifests.first(), shown);
        return plugin;
    }
    plugin.module = sourceOf(plugin.entry.dll, sources, destinations);
    plugin.icon = sourceOf(plugin.entry.icon, sources, destinations);
    // Only a missing module is a problem; an icon may be absent.
    if (plugin.module.isEmpty())
        plugin.problem = QStringLiteral("The manifest %1 in %2 names no plug-in file (.so).").arg(manifests.first(), shown);
    return plugin;
}

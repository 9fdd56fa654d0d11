/*
 * Installs extension packages into the per-user data folder and removes them again. An
 * installation runs InstallPackage, then InstallPackageFile, which extracts the package to a
 * folder it deletes afterwards, then Install. Install points the shared CExtensionList at the
 * extracted manifest with setManifestPath, so CheckPackage, ListManifestFiles and ReadManifest
 * must all come after that call. Files are copied under a FileTransaction that keeps what they
 * replace and rolls back on failure. Removal gathers the files no other installed extension lists,
 * deletes those that resolve inside the data folder, then the stored manifest, and prunes empty
 * folders, telling the listener before and after.
 */
#include "extensions/extension_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <memory>

#include "core/folder_utils.h"
#include "extensions/file_transaction.h"
#include "extensions/manifest_check.h"
#include "extensions/package_reader.h"
#include "extensions/package_extraction.h"
#include "extensions/plugin_api.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "quorvane_plugin.h"

namespace {

// Everything before the last '/': "/a/b/c.txt" gives "/a/b", and "/a" gives an empty string.
QString folderOf(const QString& path) { return path.left(path.lastIndexOf('/')); }

// True when the folder `path` lies in, every link resolved, is inside the data
// folder: a link planted there must not make an installation write, or a
// removal delete, elsewhere.
bool staysInDataFolder(const QString& path) {
    // The data folder is resolved as well, so one reached through a link still compares equal;
    // when it does not exist the result is empty and every path fails.
    const QString data = QFileInfo(CExtensionList::dataFolder()).canonicalFilePath();
    QString folder = folderOf(path);
    while (!folder.isEmpty() && !QFileInfo::exists(folder)) folder = folderOf(folder);
    const QString real = QFileInfo(folder).canonicalFilePath();
    // The added '/' keeps a sibling folder whose name merely begins with the data folder's name
    // from passing.
    return !data.isEmpty() && (real == data || real.startsWith(data + '/'));
}

// Copies `source` over `target`, keeping what was there; false with the
// message shown when it fails.
bool copyKept(FileTransaction& kept, const QString& source, const QString& target,
              const char* folderError, const char* copyError) {
    // Checked before CreateFolderPath, so no folder is created through a link that leads
    // elsewhere.
    if (!staysInDataFolder(target) || !CreateFolderPath(folderOf(target))) {
        showMessage(QString::fromLatin1(folderError));
        return false;
    }
    // The target is recorded in the transaction before the copy runs, so a later rollback can
    // restore what was there and delete what was new.
    if (!kept.setAside(target) || !kept.creating(target) || !QFile::copy(source, target)) {
        showMessage(QString::fromLatin1(copyError));
        return false;
    }
    return true;
}

// The plug-in interface the plug-in file at `path` needs: what it states, else 1.
int RequiredApiOf(const QString& path) {
    QFile file(path);
    // A file that cannot be opened or is empty gets no mapping and counts as needing interface 1.
    const qint64 size = file.open(QIODevice::ReadOnly) ? file.size() : 0;
    const uchar* bytes = size > 0 ? file.map(0, size) : nullptr;
    if (!bytes) return 1;
    // fromRawData wraps the mapped bytes without copying; they stay valid until `file` closes on
    // return. A plug-in stating no version is taken to need 1.
    return RequiredPluginApi(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size))).value_or(1);
}

}  // namespace

void CExtensionInstaller::aboutToChange(int index) {
    if (listener_) listener_->extensionAboutToChange(index);
}

void CExtensionInstaller::changed() {
    if (listener_) listener_->extensionsChanged();
}

int CExtensionInstaller::BrowseAndInstall() {
    const QString path = Prompts::current().openFile(nullptr, QStringLiteral("Select File"), {},
                                                     QStringLiteral("Macromedia MXP (*.mxp)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return -1;
    packagePath_ = path;
    return InstallPackage();
}

std::unique_ptr<Progress> CExtensionInstaller::OpenProgress(const QString& title,
                                                           const QString& status) const {
    // Without a factory there is no progress window; every caller accepts a null Progress.
    return progressWindows_ ? progressWindows_(title, status) : nullptr;
}

// Nothing a hostile package provokes (memory running out included) may end the
// studio: whatever escapes fails the installation, and the extraction folder
// goes with the unwinding.
int CExtensionInstaller::InstallPackage() {
    // Cleared first so a reason left by an earlier attempt is not reported for this one.
    failureReason_.clear();
    try {
        return InstallPackageFile();
    } catch (const std::exception&) {
        showMessage(QStringLiteral("Incorrect format of file?"));
        return 0;
    }
}

int CExtensionInstaller::InstallPackageFile() {
    std::unique_ptr<Progress> progress = OpenProgress(QStringLiteral("Installing Extension..."),
                                                      QStringLiteral("Extracting data..."));
    const PackageExtraction extraction = ExtractPackage(packagePath_, progress.get());
    if (!extraction.package) {
        // A failed extraction with an empty problem ends silently.
        if (!extraction.problem.isEmpty()) showMessage(extraction.problem);
        return 0;
    }
    const std::optional<ExtractedPackage>& package = extraction.package;
    const int result = Install(*package, progress.get());
    if (result == 1 && progress) progress->SetStatusText(QStringLiteral("Cleaning up..."));
    package->dir->remove();
    progress.reset();
    if (result == 1) {
        // Only a success reloads the list from the stored manifests, so a new or replaced entry
        // shows, and only then is the listener told.
        extensions_.LoadInstalled(true);
        changed();
    }
    return result;
}

// Everything is checked before anything in the data folder changes; the files
// of a replaced version and those overwritten are kept until the new version is
// complete, and put back when it cannot be.
int CExtensionInstaller::Install(const ExtractedPackage& package, Progress* progress) {
    extensions_.setManifestPath(package.folder + package.manifestName);
    int replaced = -1;
    // `replaced` becomes the index of the installed version the user agreed to replace; -1
    // (declined) returns without a failure reason, while 0 records the manifest's faults.
    const int check = extensions_.CheckPackage(replaced);
    if (check == 0) failureReason_ = ManifestFaults(package.folder, package.manifestName);
    if (check != 1) return check;
    QStringList sources;
    QStringList targets;
    QStringList refusals;
    // An empty source list fails even when every entry was valid; the message depends on whether
    // any entry was refused.
    if (!extensions_.ListManifestFiles(package.folder, sources, targets, &refusals) || sources.isEmpty()) {
        failureReason_ = ManifestFaults(package.folder, package.manifestName);
        showMessage(refusals.isEmpty()
                        ? QStringLiteral("The extension's manifest lists no file that can be installed.")
                        : QStringLiteral("The extension cannot be installed: its manifest lists files it may "
                                         "not install.\n%1")
                              .arg(refusals.join(QLatin1Char('\n'))));
        return 0;
    }
    if (!IsConsistent(package, sources, targets)) return 0;
    FileTransaction kept;
    // Nothing in the data folder has changed yet, so failing here leaves it as it was.
    if (!kept.open()) {
        showMessage(QStringLiteral("The extension cannot be installed now: another installation is under "
                                   "way, or the folder %1 cannot be written.")
                        .arg(CExtensionList::dataFolder()));
        return 0;
    }
    if (replaced >= 0) {
        // Announced first so the running plug-in is closed before its files are set aside; only
        // its files no other extension lists are set aside, so shared ones stay.
        aboutToChange(replaced);
        QStringList files;
        UnsharedFiles(extensions_.at(replaced).manifest, replaced, nullptr, files);
        for (const QString& file : files) kept.setAside(file);
        kept.setAside(CExtensionList::inDataFolder(extensions_.at(replaced).manifest));
    }
    if (progress) {
        progress->SetStatusText(QStringLiteral("Copying data..."));
        // The range counts the listed files only; the manifest copy below takes no step.
        progress->SetRange(int(sources.size()));
        progress->SetStep(1);
    }
    bool ok = true;
    // The loop stops at the first failed copy; copyKept has already shown why.
    for (qsizetype i = 0; ok && i < sources.size(); ++i) {
        ok = copyKept(kept, sources[i], targets[i], "CreateFullDirectory error", "CopyFile error");
        if (ok && progress) progress->StepIt();
    }
    // The manifest is copied last, so the extension appears in the list only once all its files
    // are in place.
    const QString storedManifest =
        CExtensionList::dataFolder() + QStringLiteral("PluginInfo/") + package.manifestName;
    ok = ok && copyKept(kept, package.folder + package.manifestName, storedManifest,
                        "CreateFullDirectory1 error", "CopyFile1 error");
    // Restores every file set aside and deletes those created.
    if (!ok) kept.rollback();
    // After a rollback or a replacement, folders left empty are removed.
    if (!ok || replaced >= 0) PruneEmptyFolders(CExtensionList::dataFolder());
    return ok ? 1 : 0;
}

QString CExtensionInstaller::ManifestFaults(const QString& folder, const QString& manifestName) {
    QFile manifest(folder + manifestName);
    // An unreadable manifest gives an empty reason.
    if (!manifest.open(QIODevice::ReadOnly)) return {};
    const QList<ManifestFinding> findings = CheckManifest(
        manifest.read(qint64(kMaxManifestSize) + 1),
        [&folder](const QString& member) { return QFileInfo(folder + member).isFile(); });
    QStringList faults;
    // Only errors count; each becomes "name, line N: text" on its own line.
    for (const ManifestFinding& finding : findings)
        if (finding.kind == ManifestFinding::Kind::Error)
            faults << QStringLiteral("%1, line %2: %3").arg(manifestName).arg(finding.line).arg(finding.text);
    return faults.join('\n');
}

// The package's plug-in file must be one it installs and must not need a newer
// plug-in interface than this studio offers (it would fail when run), and its
// manifest must not take the place of another extension's (whose files would
// be orphaned).
bool CExtensionInstaller::IsConsistent(const ExtractedPackage& package, const QStringList& sources,
                                       const QStringList& targets) {
    PluginDescription incoming;
    // Quiet, since CheckPackage has already read this manifest and reported its problems.
    if (!extensions_.ReadManifest(incoming, true)) return false;
    // The recorded plug-in path is relative ("/x.dll"), while targets are absolute, so it is
    // resolved against the data folder before searching.
    const qsizetype plugin = targets.indexOf(CExtensionList::inDataFolder(incoming.dll));
    if (!incoming.dll.isEmpty() && plugin < 0) {
        showMessage(QStringLiteral("The plug-in file %1 of \"%2\" is not among the files the package installs.")
                        .arg(incoming.dll, incoming.name));
        return false;
    }
    // With no plug-in file, nothing is needed beyond 1; a plug-in stating 3 when this build offers
    // 2 is refused.
    if (const int needed = plugin < 0 ? 1 : RequiredApiOf(sources[plugin]); needed > ZD_PLUGIN_API_VERSION) {
        showMessage(QStringLiteral("The extension \"%1\" needs version %2 of the plug-in interface, but this "
                                   "version of Zondrivet Quorvane offers version %3. Update Zondrivet Quorvane "
                                   "to install it.")
                        .arg(incoming.name)
                        .arg(needed)
                        .arg(ZD_PLUGIN_API_VERSION));
        return false;
    }
    const QString manifest = QStringLiteral("/PluginInfo/") + package.manifestName;
    for (const PluginDescription& installed : extensions_.entries()) {
        // Installed extensions are compared by their stored manifest path; the same manifest with
        // the same non-empty plug-in file is the one being replaced, which is allowed.
        if (installed.manifest != manifest) continue;
        if (!installed.dll.isEmpty() && installed.dll == incoming.dll) break;
        showMessage(QStringLiteral("The extension \"%1\" cannot be installed: its manifest %2 "
                                   "belongs to the installed extension \"%3\".")
                        .arg(incoming.name, package.manifestName, installed.name));
        return false;
    }
    return true;
}

// Whatever could be listed is given (false when that is not all); a stored
// manifest lists only data-folder paths.
bool CExtensionInstaller::Destinations(const QString& manifest, QStringList& destinations) {
    extensions_.setManifestPath(CExtensionList::inDataFolder(manifest));
    QStringList sources;
    // An empty extraction folder makes ListManifestFiles skip package members, so only
    // destinations matter; this moves the working manifest path, which callers restore.
    return extensions_.ListManifestFiles(QString(), sources, destinations);
}

bool CExtensionInstaller::UnsharedFiles(const QString& manifest, int own, Progress* progress,
                                        QStringList& files) {
    // Saved and restored at the end because Destinations repoints the list at each manifest in
    // turn.
    const QString workingPath = extensions_.manifestPath();
    const QList<PluginDescription> installed = extensions_.entries();
    // `complete` reflects only this manifest; unreadable entries of the others still yield their
    // valid destinations.
    const bool complete = Destinations(manifest, files);
    if (progress) {
        // An upper bound of steps: with 5 installed, `own` set and 10 files, 40; fewer are taken
        // as files drop out.
        progress->SetRange(int((installed.size() - (own >= 0 ? 1 : 0)) * files.size()));
        progress->SetStep(1);
    }
    for (int other = 0; other < installed.size(); ++other) {
        if (other == own) continue;
        QStringList theirs;
        Destinations(installed[other].manifest, theirs);
        // Walking backwards keeps removeAt from skipping the element after a removed one.
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            if (progress) progress->StepIt();
            if (theirs.contains(files[i])) files.removeAt(i);
        }
    }
    extensions_.setManifestPath(workingPath);
    return complete;
}

QStringList CExtensionInstaller::RemoveFiles(const QStringList& files, Progress* progress) {
    if (progress) {
        progress->SetStatusText(QStringLiteral("Removing data..."));
        progress->SetRange(int(files.size()));
        progress->SetStep(1);
    }
    QStringList left;
    for (const QString& file : files) {
        // A dangling link is not counted as gone, so the link itself is removed; files already
        // missing are not reported.
        const bool gone = !QFileInfo(file).exists() && !QFileInfo(file).isSymLink();
        // A file is only deleted when its folder resolves inside the data folder; any other is
        // reported as left.
        if (!gone && !(staysInDataFolder(file) && QFile::remove(file))) left << file;
        if (progress) progress->StepIt();
    }
    return left;
}

void CExtensionInstaller::ReportLeftFiles(const QString& name, const QStringList& left) {
    if (!left.isEmpty())
        showMessage(QStringLiteral("These files of \"%1\" could not be removed safely and were left:\n%2")
                        .arg(name, left.join('\n')));
}

int CExtensionInstaller::RemoveExtension(int index, bool quiet) {
    if (index < 0 || index >= extensions_.size()) return -1;
    aboutToChange(index);
    std::unique_ptr<Progress> progress;
    if (!quiet) progress = OpenProgress({}, QStringLiteral("Analysing shared data..."));
    QStringList files;
    // The files are gathered before the manifest is deleted, since UnsharedFiles reads it.
    UnsharedFiles(extensions_.at(index).manifest, index, progress.get(), files);
    const QStringList left = RemoveFiles(files, progress.get());
    const bool removed = QFile::remove(CExtensionList::inDataFolder(extensions_.at(index).manifest));
    PruneEmptyFolders(CExtensionList::dataFolder());
    progress.reset();
    ReportLeftFiles(extensions_.at(index).name, left);
    // When the manifest could not be deleted, the entry stays listed even though its files were
    // removed.
    if (!removed) return 0;
    // Removing the one entry, instead of reloading, keeps the others' order and list unchanged.
    extensions_.removeAt(index);
    changed();
    return 1;
}

// Entries of the manifest that are themselves invalid (climbing, say) are not
// followed; the file of a manifest that cannot be read names nothing at all.
int CExtensionInstaller::RemoveBrokenExtension(int index) {
    if (index < 0 || index >= extensions_.broken().size()) return -1;
    const PluginDescription broken = extensions_.broken().at(index);
    QStringList files;
    // -1 because a broken manifest is not among the valid entries, so every installed extension's
    // files are kept.
    const bool complete = UnsharedFiles(broken.manifest, -1, nullptr, files);
    const QStringList left = RemoveFiles(files, nullptr);
    const QString manifest = CExtensionList::inDataFolder(broken.manifest);
    const bool removed = QFile::remove(manifest);
    PruneEmptyFolders(CExtensionList::dataFolder());
    ReportLeftFiles(broken.name, left);
    if (!complete)
        showMessage(QStringLiteral("The manifest of \"%1\" could not be read in full: files it "
                                   "installed that it does not name validly were left in %2.")
                        .arg(broken.name, CExtensionList::dataFolder()));
    if (!removed)
        showMessage(QStringLiteral("The manifest %1 could not be removed.").arg(manifest));
    // Reloaded in every case so the broken list matches what is left in PluginInfo/.
    extensions_.LoadInstalled(true);
    changed();
    return removed ? 1 : 0;
}

int InstallShippedPackages(CExtensionInstaller& installer) {
    // A shipped package may be a newer version of an installed extension: the
    // version check must see what is installed already.
    installer.extensions().LoadInstalled(true);
    const QDir folder(Environment::programFolder() + QStringLiteral("MXP"));
    int result = 0;
    // Packages are taken in file-name order; a declined one (-1) does not stop the loop, but a
    // failure does, and an empty folder returns 0.
    for (const QString& file : folder.entryList({QStringLiteral("*.mxp")}, QDir::Files, QDir::Name)) {
        installer.setPackagePath(folder.filePath(file));
        result = installer.InstallPackage();
        if (result == 0) return 0;
    }
    return result;
}

#pragma once

#include <QString>
#include <QStringList>

#include "extensions/extension_list.h"
#include "extensions/progress.h"

struct ExtractedPackage;

// Told about changes to the installed extensions: the running plug-in must be
// closed before its files are replaced or deleted, and the catalogue rebuilt after.
class ExtensionChangeListener {
public:
    virtual ~ExtensionChangeListener() = default;
    // The installed extension at `index` is about to be replaced or removed.
    virtual void extensionAboutToChange(int index) = 0;
    // The list of installed extensions has changed.
    virtual void extensionsChanged() = 0;
};

// Installs extension packages into the per-user data folder and removes them
// again. Results: 1 done, 0 failed, -1 declined or not applicable.
class CExtensionInstaller {
public:
    explicit CExtensionInstaller(CExtensionList::PromptOwner promptOwner = {})
        : extensions_(std::move(promptOwner)) {}

    // Installs the package at the package path; -1 when the user declined to
    // replace an installed version. A failed installation leaves the installed
    // extensions as they were.
    int InstallPackage();
    // Why the last installation failed when its manifest was at fault: each
    // fault with the manifest's name and line, one a line; otherwise empty.
    const QString& failureReason() const { return failureReason_; }
    // Asks for a package in the Open dialog (-1 when cancelled), then installs it.
    int BrowseAndInstall();
    // Removes an installed extension, keeping the files another one lists; 0 when
    // its stored manifest cannot be deleted, -1 for an index outside the list.
    int RemoveExtension(int index, bool quiet);
    // Removes the extension of a stored manifest that is not valid (`index` in
    // the list's broken ones): the files it names that no installed extension
    // lists and that can be removed safely, then the manifest; says what was left.
    int RemoveBrokenExtension(int index);

    void setPackagePath(const QString& path) { packagePath_ = path; }
    const QString& packagePath() const { return packagePath_; }
    CExtensionList& extensions() { return extensions_; }
    // Not owned; may be null.
    void setListener(ExtensionChangeListener* listener) { listener_ = listener; }
    // Where progress is shown; without it the work goes on with none.
    void setProgressWindows(ProgressWindows windows) { progressWindows_ = std::move(windows); }

private:
    int InstallPackageFile();
    static QString ManifestFaults(const QString& folder, const QString& manifestName);
    int Install(const ExtractedPackage& package, Progress* progress);
    bool IsConsistent(const ExtractedPackage& package, const QStringList& sources, const QStringList& targets);
    // The files of `manifest` that no installed extension but the one at `own`
    // (-1: none) lists; false when the manifest could not be read in full.
    bool UnsharedFiles(const QString& manifest, int own, Progress* progress, QStringList& files);
    // Removes the files that stay in the data folder; returns those left.
    QStringList RemoveFiles(const QStringList& files, Progress* progress);
    static void ReportLeftFiles(const QString& name, const QStringList& left);
    std::unique_ptr<Progress> OpenProgress(const QString& title, const QString& status) const;
    bool Destinations(const QString& manifest, QStringList& destinations);
    void aboutToChange(int index);
    void changed();

    QString packagePath_;
    QString failureReason_;
    CExtensionList extensions_;
    ExtensionChangeListener* listener_ = nullptr;
    ProgressWindows progressWindows_;
};

// Installs every package in MXP/ beside the executable, in name order. Stops at
// the first failure (0); otherwise the last result, or 0 when there is none.
int InstallShippedPackages(CExtensionInstaller& installer);

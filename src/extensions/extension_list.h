#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "extensions/plugin_description.h"

class QWidget;

class CXmlReader;

// The installed extensions, kept sorted by their order, rebuilt from the
// manifests stored in the data folder's PluginInfo/, and beside them the stored
// manifests that cannot be read, so that they can still be removed. The
// manifest operations work on the manifest at the working path (setManifestPath).
class CExtensionList {
public:
    // The window the version question sits on, asked for when the question
    // comes (null: none).
    using PromptOwner = std::function<QWidget*()>;

    explicit CExtensionList(PromptOwner promptOwner = {}) : promptOwner_(std::move(promptOwner)) {}

    // Rebuilds the list; incompatible manifests are announced unless `quiet`.
    void LoadInstalled(bool quiet);
    // Name, version, description, plug-in file and icon from the manifest.
    bool ReadManifest(PluginDescription& record, bool quiet);
    // The manifest's files: sources (extractionFolder + source) and their
    // destinations in the data folder. False when the manifest cannot be read,
    // a destination would leave the data folder or go among the stored
    // manifests, or (with an extraction folder) a source is not a file of the
    // package; the good entries are listed all the same, and `refusals` gets
    // a line for each bad one.
    bool ListManifestFiles(const QString& extractionFolder, QStringList& sources, QStringList& destinations,
                           QStringList* refusals = nullptr);
    // 1: may install (`index` is the installed extension to replace, or -1);
    // 0: may not; -1: the user declined to replace an installed version.
    int CheckPackage(int& index);

    void setManifestPath(const QString& path) { manifestPath_ = path; }
    const QString& manifestPath() const { return manifestPath_; }

    QList<PluginDescription>& entries() { return entries_; }
    const QList<PluginDescription>& entries() const { return entries_; }
    int size() const { return int(entries_.size()); }
    const PluginDescription& at(int index) const { return entries_.at(index); }
    void removeAt(int index) { entries_.removeAt(index); }

    // The stored manifests that are not valid: the name the file gives (or the
    // file's name), the manifest, and what is wrong as the description.
    const QList<PluginDescription>& broken() const { return broken_; }

    // The per-user data folder (ending with '/') and a path relative to it.
    static QString dataFolder();
    static QString inDataFolder(const QString& relative);

private:
    bool IsCompatible(const CXmlReader& reader, bool quiet) const;
    // The entry listing the manifest at the working path that could not be read.
    PluginDescription BrokenEntry(const QString& fileName) const;

    QList<PluginDescription> entries_;
    QList<PluginDescription> broken_;
    PromptOwner promptOwner_;
    QString manifestPath_;
};

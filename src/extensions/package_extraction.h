#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/owned_folder.h"

class Progress;

// A package extracted into a private temporary folder, removed with the
// object; the folder of a studio that was killed or crashed while it lived is
// removed by RemoveLeftExtractionFolders().
struct ExtractedPackage {
    std::unique_ptr<OwnedFolder> dir;
    QString folder;        // ends with '/'
    QString manifestName;  // the manifest lies at folder + manifestName
};

// What ExtractPackage made, or why it made nothing.
struct PackageExtraction {
    std::optional<ExtractedPackage> package;
    // For the user when there is no package; empty where the format ends silently.
    QString problem;
};

// Extracts every member of the package at `packagePath` into a new private
// temporary folder, advancing `progress` (which may be null) by the stored
// bytes read. Nothing is ever written outside that folder.
PackageExtraction ExtractPackage(const QString& packagePath, Progress* progress);

// Removes the extraction folders of studios that are no longer running; the number removed.
int RemoveLeftExtractionFolders();

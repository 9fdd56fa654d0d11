#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class Progress;

// A package extracted into a private temporary folder, removed with the object.
struct ExtractedPackage {
    std::unique_ptr<QTemporaryDir> dir;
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

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// What the installer would make of a manifest (.mxi), found before it is
// packed or installed. Each finding names the line it is about.
struct ManifestFinding {
    enum class Kind { Error, Warning };
    Kind kind;
    int line;  // 1-based; the line of the element concerned
    QString text;
};

// Checks a manifest as the installer reads it. `hasMember(path)` tells
// whether the package holds the member at `path` (a relative path with '/').
// Errors are what makes the installer refuse the package; warnings are what
// it accepts but probably not as meant.
QList<ManifestFinding> CheckManifest(const QByteArray& manifest,
                                     const std::function<bool(const QString&)>& hasMember);

bool HasErrors(const QList<ManifestFinding>& findings);

#pragma once

#include <QString>
#include <cstdint>

// One installed extension, as its stored manifest describes it. Paths are
// relative to the per-user data folder and begin with '/'.
struct PluginDescription {
    QString manifest;     // "/PluginInfo/" + the manifest's file name
    QString name;         // the root's `name`
    QString dll;          // the plug-in file: the first source ending in ".so" or "dll"
    QString icon;         // the toolbar icon: the first source ending in "gif"
    QString description;  // the `description` text, trimmed
    QString version;      // compared only as text
    int32_t order = 100;  // place in the catalogue
};

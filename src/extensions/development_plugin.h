#pragma once

#include <QString>

#include "extensions/plugin_description.h"

// An unpacked plug-in in a folder, as its package would hold it: one manifest
// (.mxi) and, beside it, the files the manifest names.
struct DevelopmentPlugin {
    PluginDescription entry;  // its name and description
    QString module;           // the plug-in file in the folder
    QString icon;             // its tool bar picture in the folder, or empty
    QString problem;          // why it cannot be run, or empty
};

DevelopmentPlugin ReadDevelopmentPlugin(const QString& folder);

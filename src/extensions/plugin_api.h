#pragma once

#include <QByteArray>

#include <optional>

// The lowest plug-in API a plug-in file states it needs (the constant its
// ZD_PLUGIN_REQUIRES_API exports), read from the file's dynamic symbols
// without loading it. Nothing when the bytes are not an ELF shared object
// or state nothing.
std::optional<int> RequiredPluginApi(const QByteArray& file);

#pragma once

#include <QString>

// Plug-ins the user chose to keep off after one crashed or stopped responding,
// kept in the "Held Off Plugins" section by module path with the module's size
// and time. A module that changed since (an update) is no longer held off.
namespace HeldOffPlugins {

inline const QString kSection = QStringLiteral("Held Off Plugins");

bool HoldOff(const QString& modulePath);
bool IsHeldOff(const QString& modulePath);
// Forgets the entries of modules that are gone or changed since: they hold
// nothing off any more.
void DropStale();

}  // namespace HeldOffPlugins

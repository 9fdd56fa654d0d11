/*
 * Holds a plug-in off by storing its module path with a fingerprint made of the module's size and
 * modification time. A plug-in counts as held off only while the module on disk still gives that
 * same fingerprint.
 */
#include "pluginrt/held_off_plugins.h"

#include <QFileInfo>

#include "core/settings_store.h"
#include "platform/registry_hive.h"

namespace {

QString fingerprintOf(const QString& modulePath) {
    const QFileInfo module(modulePath);
    // A missing module gives an empty fingerprint, which IsHeldOff never accepts.
    if (!module.exists()) return {};
    return QStringLiteral("%1 %2").arg(module.size()).arg(module.lastModified().toMSecsSinceEpoch());
}

}  // namespace

namespace HeldOffPlugins {

bool HoldOff(const QString& modulePath) {
    CZDKSettingValueString entry(modulePath, fingerprintOf(modulePath));
    return entry.Write(kSection);
}

bool IsHeldOff(const QString& modulePath) {
    CZDKSettingValueString entry(modulePath, {});
    const QString held = entry.Read(kSection);
    return !held.isEmpty() && held == fingerprintOf(modulePath);
}

void DropStale() {
    RegistryHive& hive = RegistryHive::instance();
    const QString section = sectionPath(kSection);
    // valueNames returns its own list, so deleting values inside the loop does not disturb the
    // iteration.
    for (const QString& modulePath : hive.valueNames(section))
        if (!IsHeldOff(modulePath)) hive.deleteValue(section, modulePath);
}

}  // namespace HeldOffPlugins

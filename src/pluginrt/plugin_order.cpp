/*
 * Stores the catalogue order in the settings hive, one DWORD per plug-in name under the "Plugins
 * order" section, taken either from the order file or from a given list.
 */
#include "pluginrt/plugin_order.h"

#include <QFile>

#include "core/settings_store.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"

namespace PluginOrder {

void ImportOrderFile() {
    QFile file(Environment::programFolder() + QStringLiteral("MXP/plugins.ord"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    const QString section = sectionPath(kPluginsOrderSection);
    // Every line read advances the count, blank or not. Example: after two blank lines, a name on
    // the third line gets 3, not 1.
    uint32_t line = 0;
    while (!file.atEnd()) {
        ++line;
        const QString name = QString::fromUtf8(file.readLine()).trimmed();
        if (!name.isEmpty()) RegistryHive::instance().writeDword(section, name, line);
    }
}

void WriteOrder(const QStringList& names) {
    const QString section = sectionPath(kPluginsOrderSection);
    uint32_t position = 0;
    for (const QString& name : names) RegistryHive::instance().writeDword(section, name, ++position);
}

}  // namespace PluginOrder

#pragma once

#include <QStringList>

#include "platform/registry_hive.h"

// The entry names of the values read or written under one key, in order.
class RegistryAccessLog {
public:
    RegistryAccessLog(RegistryHive::Access kind, const QString& key) {
        RegistryHive::instance().setObserver(
            [this, kind, key](RegistryHive::Access access, const QString& at, const QString& name) {
                if (access == kind && at == key) names << name;
            });
    }
    ~RegistryAccessLog() { RegistryHive::instance().setObserver({}); }
    QStringList names;
};

/*
 * Points five environment variables at folders below a fresh temporary directory, creating each
 * folder, then resets the process-wide registry hive. The destructor restores the saved values and
 * resets the hive again.
 */
#include "support/temp_home.h"

#include <QDir>

#include "platform/environment.h"
#include "platform/registry_hive.h"

static const char* const kVariables[5] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR",
                                          "XDG_DOCUMENTS_DIR"};

TempHome::TempHome() {
    // A null saved value marks a variable that was unset, so the destructor unsets it instead of
    // leaving it set to empty.
    for (int i = 0; i < 5; ++i) saved_[i] = qgetenv(kVariables[i]);
    const QString home = dir_.path();
    const QString values[5] = {home, home + "/config", home + "/data", home + "/tmp",
                               home + "/Documents"};
    for (int i = 0; i < 5; ++i) {
        QDir().mkpath(values[i]);
        qputenv(kVariables[i], values[i].toUtf8());
    }
    RegistryHive::resetInstance(Environment::registryFilePath());
}

TempHome::~TempHome() {
    for (int i = 0; i < 5; ++i) {
        if (saved_[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], saved_[i]);
    }
    RegistryHive::resetInstance(Environment::registryFilePath());
}

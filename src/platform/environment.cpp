/*
 * Builds the per-user and program folders from HOME, the XDG variables and TMPDIR, each ending
 * with '/' through withSlash; tests may replace the program folder.
 */
#include "platform/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Empty means no override.
QString& programFolderOverride() {
    static QString folder;
    return folder;
}

QString homeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    // When HOME is unset or empty, Qt's home path is used.
    return home.isEmpty() ? QDir::homePath() : home;
}

// An XDG base folder: the variable when it holds an absolute path, else the fallback below HOME.
QString xdgFolder(const char* variable, const QString& fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    // A relative value such as "cfg" is ignored, giving "/home/u/.config/" when HOME is "/home/u".
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return Environment::withSlash(value);
    return Environment::withSlash(homeFolder()) + fallbackBelowHome;
}

}  // namespace

QString Environment::withSlash(const QString& folder) {
    // An empty path stays empty rather than becoming "/".
    if (folder.isEmpty() || folder.endsWith('/')) return folder;
    return folder + '/';
}

QString Environment::programFolder() {
    if (!programFolderOverride().isEmpty()) return programFolderOverride();
    if (QCoreApplication::instance()) return withSlash(QCoreApplication::applicationDirPath());
    // Before a QCoreApplication exists, the executable's resolved path loses its last part:
    // "/opt/app/bin/studio" becomes "/opt/app/bin/".
    return withSlash(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2));
}

void Environment::overrideProgramFolder(const QString& folder) {
    programFolderOverride() = withSlash(folder);
}

QString Environment::settingsFolder() {
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config/")) + QStringLiteral("Zondrivet/");
}

QString Environment::registryFilePath() {
    return settingsFolder() + QStringLiteral("registry.reg");
}

QString Environment::dataFolder() {
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share/")) +
           QStringLiteral("Zondrivet/Quorvane/");
}

QString Environment::documentsFolder() {
    const QString fromEnvironment = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
    // Each candidate is used only if the folder exists; home is the last fallback.
    if (!fromEnvironment.isEmpty() && QDir(fromEnvironment).exists()) return withSlash(fromEnvironment);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return withSlash(documents);
    return withSlash(homeFolder());
}

QString Environment::tempFolder() {
    const QString tmp = qEnvironmentVariable("TMPDIR");
    return withSlash(tmp.isEmpty() ? QStringLiteral("/tmp") : tmp);
}


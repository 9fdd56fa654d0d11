#pragma once

#include <QString>

// Every per-user folder and the program folder come from here, so that a test
// can run the studio in a home of its own (XDG_*, HOME and TMPDIR are honoured).
// Folder paths end with '/'.
class Environment {
public:
    // The folder of the executable (where MXP/ and the design engine live).
    static QString programFolder();
    // $XDG_CONFIG_HOME/Zondrivet/ (default ~/.config/Zondrivet/).
    static QString settingsFolder();
    // settingsFolder() + "registry.reg".
    static QString registryFilePath();
    // $XDG_DATA_HOME/Zondrivet/Quorvane/ (default ~/.local/share/Zondrivet/Quorvane/).
    static QString dataFolder();
    // The user's documents folder.
    static QString documentsFolder();
    // $TMPDIR or /tmp, ending with '/'.
    static QString tempFolder();

    // Tests place packages "beside the executable" in a folder of their own.
    static void overrideProgramFolder(const QString& folder);

    // Adds a trailing '/' when missing (an empty path stays empty).
    static QString withSlash(const QString& folder);
};

#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The hidden option that runs the studio's executable as the question about a
// plug-in that stopped responding: "<program> --plugin-not-responding <name>".
inline constexpr const char* kPluginNotRespondingOption = "--plugin-not-responding";

// The question itself, in the process run with that option: exit status 0
// ends the studio, 1 waits on.
int AskToEndOverHungPlugin(const QString& plugin);

// The watchdog's question, asked on its thread by running that process (the
// user-interface thread is the one held up); taken back when the plug-in
// returns meanwhile. `program` is the studio's executable.
bool AskInProcess(const QString& program, const QString& plugin, const std::function<bool()>& stillStuck);

// Tells what ended the run that left `sessionFolders` when a plug-in did, and
// offers to keep that plug-in off until it is updated; true when one was.
bool ReportPluginFaults(const QStringList& sessionFolders, QWidget* owner);

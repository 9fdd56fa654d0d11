/*
 * Asks the user about a plug-in that hung, and reports one that ended the last run. A watchdog
 * thread calls AskInProcess, which reruns the studio's own executable with the hidden option. The
 * question then runs in a separate process with its own event loop, since the user-interface
 * thread is the one held up. That process runs AskToEndOverHungPlugin and returns the answer as
 * its exit code. At the next start ReportPluginFaults reads each session folder's fault marker and
 * offers to hold the faulting plug-in off.
 */
#include "app/plugin_fault_report.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

#include "platform/prompts.h"
#include "pluginrt/held_off_plugins.h"
#include "pluginrt/plugin_faults.h"

int AskToEndOverHungPlugin(const QString& plugin) {
    const QMessageBox::StandardButton answer = QMessageBox::question(
        nullptr, QStringLiteral("Zondrivet Quorvane"),
        QStringLiteral("The plug-in \"%1\" is not responding.\n\nDo you want to end Zondrivet Quorvane? "
                       "Unsaved changes to your pages are kept and offered back at the next start.")
            .arg(plugin),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No is the default button, so any answer other than an explicit Yes gives 1 and the studio
    // keeps waiting.
    return answer == QMessageBox::Yes ? 0 : 1;
}

bool AskInProcess(const QString& program, const QString& plugin, const std::function<bool()>& stillStuck) {
    QProcess question;
    question.start(program, {QString::fromLatin1(kPluginNotRespondingOption), plugin});
    // A question process that cannot be started counts as no, so the studio is not ended.
    if (!question.waitForStarted()) return false;
    // Polls every 200 ms, so a plug-in that returns meanwhile is noticed within that time; the
    // question is then killed and its answer ignored.
    while (!question.waitForFinished(200)) {
        if (stillStuck()) continue;
        question.kill();
        question.waitForFinished();
        return false;
    }
    // Only a normal exit with status 0 means yes; a crashed or killed question reads as no.
    return question.exitStatus() == QProcess::NormalExit && question.exitCode() == 0;
}

bool ReportPluginFaults(const QStringList& sessionFolders, QWidget* owner) {
    bool heldOff = false;
    for (const QString& folder : sessionFolders) {
        const std::optional<PluginFaults::Fault> fault = PluginFaults::ReadMarker(folder);
        if (!fault) continue;
        const QString what = fault->kind == PluginFaults::Kind::Crashed
                                 ? QStringLiteral("The plug-in \"%1\" crashed, and Zondrivet Quorvane ended with it.")
                                 : QStringLiteral("The plug-in \"%1\" stopped responding, and Zondrivet "
                                                  "Quorvane was ended.");
        const QString question =
            what.arg(fault->name) +
            QStringLiteral("\n\nDo you want to keep this plug-in off until it is updated? Its button "
                           "leaves the Plugins bar until a new version of it is installed.");
        // Each faulting folder gets its own question; the result is true only when the user said
        // yes and HoldOff succeeded for at least one.
        if (Prompts::current().message(owner, question, {}, Prompts::Icon::Warning, Prompts::Buttons::YesNo) ==
                Prompts::Yes &&
            HeldOffPlugins::HoldOff(fault->path))
            heldOff = true;
    }
    return heldOff;
}

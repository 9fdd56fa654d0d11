#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every message box, question, Open dialog and folder browser of the studio goes
// through the installed Prompts. The program installs the Qt implementation;
// tests install a double that records each prompt and answers from a script.
class Prompts {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
    // Answers carry the Windows dialog result numbers the studio's logic speaks in.
    enum Answer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

    virtual ~Prompts() = default;

    // A message box. An empty caption means the application name.
    virtual int message(QWidget* owner, const QString& text, const QString& caption,
                        Icon icon = Icon::None, Buttons buttons = Buttons::Ok) = 0;
    // The Open dialog: a path, or empty when cancelled. `filter` is in Qt's form
    // ("Extension packages (*.mxp)").
    virtual QString openFile(QWidget* owner, const QString& caption, const QString& folder,
                             const QString& filter) = 0;
    // The Save As dialog: a path, or empty when cancelled.
    virtual QString saveFile(QWidget* owner, const QString& caption, const QString& proposedPath,
                             const QString& filter) = 0;
    // The folder browser: a folder, or empty when cancelled.
    virtual QString browseFolder(QWidget* owner, const QString& title,
                                 const QString& startFolder) = 0;

    // The installed implementation, else the standard one (the program's dialogs).
    static Prompts& current();
    // Installs `prompts` (not owned); nullptr restores the standard implementation.
    static void install(Prompts* prompts);
    // The program puts its real dialogs here at start-up (not owned).
    static void setStandard(Prompts* prompts);
};

// Short forms for the common cases.
inline int showMessage(const QString& text, const QString& caption = {},
                       Prompts::Icon icon = Prompts::Icon::None,
                       Prompts::Buttons buttons = Prompts::Buttons::Ok) {
    return Prompts::current().message(nullptr, text, caption, icon, buttons);
}

#include "platform/prompts.h"

namespace {

// Before the program puts its dialogs in place nothing can be asked: every
// question is answered as if cancelled.
class UnansweredPrompts : public Prompts {
public:
    int message(QWidget*, const QString&, const QString&, Icon, Buttons) override { return Cancel; }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString browseFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

Prompts* installed = nullptr;
Prompts* standard = nullptr;

Prompts& unanswered() {
    static UnansweredPrompts prompts;
    return prompts;
}

}  // namespace

Prompts& Prompts::current() {
    if (installed) return *installed;
    return standard ? *standard : unanswered();
}

void Prompts::install(Prompts* prompts) { installed = prompts; }

void Prompts::setStandard(Prompts* prompts) { standard = prompts; }

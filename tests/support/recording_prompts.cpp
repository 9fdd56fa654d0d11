#include "support/recording_prompts.h"

RecordingPrompts::RecordingPrompts() { Prompts::install(this); }

RecordingPrompts::~RecordingPrompts() { Prompts::install(nullptr); }

void RecordingPrompts::answerMessages(std::initializer_list<int> answers) {
    // Answers are appended, so several calls build one queue and answers queued earlier are used
    // first.
    messageAnswers_.insert(messageAnswers_.end(), answers);
}

void RecordingPrompts::answerPaths(std::initializer_list<QString> paths) {
    pathAnswers_.insert(pathAnswers_.end(), paths);
}

QStringList RecordingPrompts::messages() const {
    QStringList texts;
    for (const Record& r : records_)
        if (r.kind == Kind::Message) texts << r.text;
    return texts;
}

// This is the default answer when no message answer is queued: Yes for YesNo and YesNoCancel,
// Retry for RetryCancel, and Ok for any other button set.
static int firstButton(Prompts::Buttons buttons) {
    switch (buttons) {
        case Prompts::Buttons::YesNo:
        case Prompts::Buttons::YesNoCancel: return Prompts::Yes;
        case Prompts::Buttons::RetryCancel: return Prompts::Retry;
        default: return Prompts::Ok;
    }
}

int RecordingPrompts::message(QWidget*, const QString& text, const QString& caption, Icon icon,
                              Buttons buttons) {
    // The record is stored before the answer is chosen, so a message is logged whether it is
    // answered from the queue or by default.
    records_.push_back({Kind::Message, text, caption, icon, buttons, {}});
    if (messageAnswers_.empty()) return firstButton(buttons);
    const int answer = messageAnswers_.front();
    messageAnswers_.pop_front();
    return answer;
}

QString RecordingPrompts::nextPath() {
    // An empty path means the dialog was cancelled. Open, save and folder dialogs all share this
    // one queue, so answerPaths({a, b}) gives a to the first dialog of any kind and b to the next.
    if (pathAnswers_.empty()) return {};
    QString path = pathAnswers_.front();
    pathAnswers_.pop_front();
    return path;
}

QString RecordingPrompts::openFile(QWidget*, const QString& caption, const QString& folder,
                                   const QString&) {
    // For dialogs, the caption goes into text and the start folder into folder. The icon and
    // buttons are always None and Ok, and the filter is not kept.
    records_.push_back({Kind::OpenFile, caption, {}, Icon::None, Buttons::Ok, folder});
    return nextPath();
}

QString RecordingPrompts::saveFile(QWidget*, const QString& caption, const QString& proposedPath,
                                   const QString&) {
    records_.push_back({Kind::SaveFile, caption, {}, Icon::None, Buttons::Ok, proposedPath});
    return nextPath();
}

QString RecordingPrompts::browseFolder(QWidget*, const QString& title,
                                       const QString& startFolder) {
    records_.push_back({Kind::BrowseFolder, title, {}, Icon::None, Buttons::Ok, startFolder});
    return nextPath();
}

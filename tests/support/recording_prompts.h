#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "platform/prompts.h"

// Records every prompt and answers from a script. Installed for the lifetime of
// the object; the previous implementation is restored on destruction.
class RecordingPrompts : public Prompts {
public:
    enum class Kind { Message, OpenFile, SaveFile, BrowseFolder };
    struct Record {
        Kind kind;
        QString text;     // message text, or the dialog's caption/title
        QString caption;  // message caption
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        QString folder;   // start folder or proposed path of file dialogs
    };

    RecordingPrompts();
    ~RecordingPrompts() override;

    // Answers used in order; when none is left a message answers with its first
    // button (Ok or Yes or Retry) and a dialog is cancelled.
    void answerMessages(std::initializer_list<int> answers);
    void answerPaths(std::initializer_list<QString> paths);

    const std::vector<Record>& records() const { return records_; }
    // The texts of the message boxes shown so far.
    QStringList messages() const;
    void clear() { records_.clear(); }

    int message(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                Buttons buttons) override;
    QString openFile(QWidget* owner, const QString& caption, const QString& folder,
                     const QString& filter) override;
    QString saveFile(QWidget* owner, const QString& caption, const QString& proposedPath,
                     const QString& filter) override;
    QString browseFolder(QWidget* owner, const QString& title,
                         const QString& startFolder) override;

private:
    QString nextPath();

    std::vector<Record> records_;
    std::deque<int> messageAnswers_;
    std::deque<QString> pathAnswers_;
};

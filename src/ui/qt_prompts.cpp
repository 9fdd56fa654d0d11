/*
 * Implements the Prompts interface with modal Qt message boxes and file dialogs, reached through
 * one shared instance. The toQt helpers map the interface's icon and button sets onto QMessageBox
 * values, and toAnswer maps the clicked button back to a Prompts answer.
 */
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/qt_prompts.h"

#include "platform/prompts.h"

namespace {

QMessageBox::Icon toQtIcon(Prompts::Icon icon) {
    switch (icon) {
        case Prompts::Icon::Information: return QMessageBox::Information;
        case Prompts::Icon::Warning: return QMessageBox::Warning;
        case Prompts::Icon::Error: return QMessageBox::Critical;
        case Prompts::Icon::Question: return QMessageBox::Question;
        // None, like any value not listed, falls through to a box without an icon.
        case Prompts::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQtButtons(Prompts::Buttons buttons) {
    switch (buttons) {
        case Prompts::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case Prompts::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case Prompts::Buttons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case Prompts::Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
        // Ok and any unlisted value give a single OK button.
        case Prompts::Buttons::Ok: break;
    }
    return QMessageBox::Ok;
}

int toAnswer(int qtButton) {
    switch (qtButton) {
        case QMessageBox::Cancel: return Prompts::Cancel;
        case QMessageBox::Yes: return Prompts::Yes;
        case QMessageBox::No: return Prompts::No;
        case QMessageBox::Retry: return Prompts::Retry;
        // Any button not listed, Ok included, is reported as Ok.
        default: return Prompts::Ok;
    }
}

class QtPrompts : public Prompts {
public:
    int message(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                Buttons buttons) override {
        // An empty caption falls back to the application name, so the box never has a blank title.
        const QString title = caption.isEmpty() ? QApplication::applicationName() : caption;
        QMessageBox box(toQtIcon(icon), title, text, toQtButtons(buttons), owner);
        // exec blocks in a local event loop until the user answers and returns the clicked
        // standard button.
        return toAnswer(box.exec());
    }

    QString openFile(QWidget* owner, const QString& caption, const QString& folder,
                     const QString& filter) override {
        // Each file dialog returns an empty string when the user cancels.
        return QFileDialog::getOpenFileName(owner, caption, folder, filter);
    }

    QString saveFile(QWidget* owner, const QString& caption, const QString& proposedPath,
                     const QString& filter) override {
        return QFileDialog::getSaveFileName(owner, caption, proposedPath, filter);
    }

    QString browseFolder(QWidget* owner, const QString& title,
                         const QString& startFolder) override {
        return QFileDialog::getExistingDirectory(owner, title, startFolder);
    }
};

}  // namespace

Prompts& qtPrompts() {
    // Built on the first call and shared by every caller after it.
    static QtPrompts prompts;
    return prompts;
}

#include "dialogs/embedded_dlg.h"

#include <QLabel>
#include <QLineEdit>

#include "platform/prompts.h"

CZDKEmbeddedDlg::CZDKEmbeddedDlg(QString caption, QWidget* parent)
    : QWidget(parent), caption_(std::move(caption)) {
    setAccessibleName(caption_);
}

void CZDKEmbeddedDlg::nameField(QLabel* label, QWidget* field) {
    label->setBuddy(field);
    QString name = label->text().remove('&');
    if (name.endsWith(':')) name.chop(1);
    field->setAccessibleName(name);
}

void CZDKEmbeddedDlg::browseFolderInto(QLineEdit* edit) {
    const QString folder = Prompts::current().browseFolder(
        this, QStringLiteral("Select root folder"), edit->text());
    if (!folder.isEmpty()) edit->setText(folder);
}

QWidget* CZDKEmbeddedDlg::refuse(const QString& message, QWidget* field) {
    Prompts::current().message(this, message, {});
    return field;
}

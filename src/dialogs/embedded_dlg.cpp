/*
 * Supplies the base class for pages shown inside category dialogs, with helpers for naming fields,
 * browsing for a folder and refusing entries. It also provides a function that lays out such a
 * dialog. Subclasses call the protected helpers while they build and validate their controls.
 * LayOutCategoryDialog only arranges widgets the caller has created and connects OK and Cancel to
 * accept and reject.
 */
#include "dialogs/embedded_dlg.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/prompts.h"

CZDKEmbeddedDlg::CZDKEmbeddedDlg(QString caption, QWidget* parent)
    : QWidget(parent), caption_(std::move(caption)) {
    // The caption doubles as the page's accessible name.
    setAccessibleName(caption_);
}

void CZDKEmbeddedDlg::nameField(QLabel* label, QWidget* field) {
    label->setBuddy(field);
    // Removes every ampersand but only a trailing colon: "&Port:" gives "Port", while a colon
    // inside the text stays.
    QString name = label->text().remove('&');
    if (name.endsWith(':')) name.chop(1);
    field->setAccessibleName(name);
}

void CZDKEmbeddedDlg::browseFolderInto(QLineEdit* edit) {
    const QString folder = Prompts::current().browseFolder(
        this, QStringLiteral("Select root folder"), edit->text());
    // A cancelled browse returns empty, which keeps the folder already typed.
    if (!folder.isEmpty()) edit->setText(folder);
}

QWidget* CZDKEmbeddedDlg::refuse(const QString& message, QWidget* field) {
    Prompts::current().message(this, message, {});
    // Returning field lets a Validate method write "return refuse(...)" as a single statement.
    return field;
}

void LayOutCategoryDialog(QDialog* dialog, QListWidget* categories, QWidget* caption, QStackedWidget* pages) {
    auto* categoryLabel = new QLabel(QStringLiteral("Category"));
    categoryLabel->setBuddy(categories);
    categories->setAccessibleName(QStringLiteral("Category"));
    auto* left = new QVBoxLayout;
    left->addWidget(categoryLabel);
    left->addWidget(categories);
    auto* right = new QVBoxLayout;
    right->addWidget(caption);
    // A stretch of 1 gives the page stack, and the right-hand column that holds it, all the extra
    // space; the category column keeps its natural width.
    right->addWidget(pages, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

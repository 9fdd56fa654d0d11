/*
 * Builds the "Browser edit" dialog: a program path field with a browse button, a name field, and
 * primary and secondary role buttons, above OK and Cancel. The constructor lays out the controls
 * and fills them from its arguments. The accessors read the values back once the dialog is done.
 * OnBrowse takes a chosen file only if it is an executable file, and fills an empty name from its
 * desktop entry name or else its file name.
 */
#include "dialogs/edit_browser_dlg.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/desktop_browsers.h"
#include "platform/prompts.h"

namespace {

// Makes the label the buddy of field and gives field the label text as its accessible name,
// without the ampersand and with every colon removed: "&Application:" gives "Application".
QLabel* labelFor(const QString& text, QWidget* field) {
    auto* label = new QLabel(text);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove('&').remove(':'));
    return label;
}

}  // namespace

CDlgEditBrowser::CDlgEditBrowser(const QString& name, const QString& application, BrowserRole role,
                                 QWidget* parent)
    : QDialog(parent),
      application_(new QLineEdit(application)),
      browse_(new QToolButton),
      name_(new QLineEdit(name)),
      primary_(new QRadioButton(QStringLiteral("Primary browser"))),
      secondary_(new QRadioButton(QStringLiteral("Secondary browser"))) {
    setWindowTitle(QStringLiteral("Browser edit"));
    browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse_->setAccessibleName(QStringLiteral("Browse for the browser's program"));
    browse_->setToolTip(browse_->accessibleName());

    auto* grid = new QGridLayout;
    grid->addWidget(labelFor(QStringLiteral("&Application:"), application_), 0, 0);
    grid->addWidget(application_, 0, 1);
    grid->addWidget(browse_, 0, 2);
    grid->addWidget(labelFor(QStringLiteral("&Name:"), name_), 1, 0);
    grid->addWidget(name_, 1, 1, 1, 2);
    auto* roles = new QGroupBox(QStringLiteral("Default:"));
    auto* roleColumn = new QVBoxLayout(roles);
    roleColumn->addWidget(primary_);
    roleColumn->addWidget(secondary_);
    // With the role None, both buttons start unchecked. They share one group box, so once the user
    // checks one of them, the dialog cannot return to None.
    primary_->setChecked(role == BrowserRole::Primary);
    secondary_->setChecked(role == BrowserRole::Secondary);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(roles);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgEditBrowser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgEditBrowser::reject);
    connect(browse_, &QToolButton::clicked, this, &CDlgEditBrowser::OnBrowse);
    name_->setFocus();
    // The width is fixed at 420 pixels, and the height comes from the layout's size hint.
    resize(420, sizeHint().height());
}

QString CDlgEditBrowser::name() const { return name_->text(); }
QString CDlgEditBrowser::application() const { return application_->text(); }

BrowserRole CDlgEditBrowser::role() const {
    if (primary_->isChecked()) return BrowserRole::Primary;
    if (secondary_->isChecked()) return BrowserRole::Secondary;
    // Returned only when neither button is checked, which happens when the dialog opens with None
    // and the user leaves both alone.
    return BrowserRole::None;
}

void CDlgEditBrowser::OnBrowse() {
    const QString current = application_->text();
    // Starts in the folder of the path already typed; an empty field passes an empty start folder
    // to openFile.
    const QString path = Prompts::current().openFile(
        this, QStringLiteral("Select Browser"), current.isEmpty() ? QString() : QFileInfo(current).path(),
        QStringLiteral("Applications (*)"));
    // A cancelled Open dialog gives an empty path and leaves both fields unchanged.
    if (path.isEmpty()) return;
    const QFileInfo program(path);
    // A folder, or a file that is not executable, is refused with a warning, and both fields keep
    // their text.
    if (!program.isFile() || !program.isExecutable()) {
        Prompts::current().message(this, QStringLiteral("%1\nis not a program.").arg(path), {},
                                   Prompts::Icon::Warning);
        return;
    }
    // A name the user has already typed is kept.
    if (name_->text().isEmpty()) {
        const QString entryName = DesktopEntryNameFor(path);
        name_->setText(entryName.isEmpty() ? program.fileName() : entryName);
    }
    application_->setText(path);
}

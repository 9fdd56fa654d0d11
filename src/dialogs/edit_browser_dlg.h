#pragma once

#include <QDialog>

#include "core/browser_list_edits.h"

class QLineEdit;
class QRadioButton;
class QToolButton;

// "Browser edit": one browser's program, name and role. Opens with the given
// values, the focus in the name field.
class CDlgEditBrowser : public QDialog {
    Q_OBJECT
public:
    CDlgEditBrowser(const QString& name, const QString& application, BrowserRole role,
                    QWidget* parent = nullptr);

    QString name() const;
    QString application() const;
    BrowserRole role() const;

    QLineEdit* applicationEdit() const { return application_; }
    QLineEdit* nameEdit() const { return name_; }
    QToolButton* browseButton() const { return browse_; }
    QRadioButton* primaryButton() const { return primary_; }
    QRadioButton* secondaryButton() const { return secondary_; }

    // Offers the Open dialog for the browser's program. A program chosen goes
    // into the application field; an empty name is filled from the program's
    // desktop entry, else its file name.
    void OnBrowse();

private:
    QLineEdit* application_;
    QToolButton* browse_;
    QLineEdit* name_;
    QRadioButton* primary_;
    QRadioButton* secondary_;
};

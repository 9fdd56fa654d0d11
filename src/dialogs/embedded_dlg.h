#pragma once

#include <QWidget>

class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

// A page shown inside a dialog that lists its pages by caption (the site
// definition and preferences dialogs). The owner connects to the page's
// controls for the notifications it handles itself.
class CZDKEmbeddedDlg : public QWidget {
    Q_OBJECT
public:
    explicit CZDKEmbeddedDlg(QString caption, QWidget* parent = nullptr);
    const QString& caption() const { return caption_; }

protected:
    // Makes `label` the visible name of `field` for keyboard and assistive use.
    static void nameField(QLabel* label, QWidget* field);
    // Offers the folder browser ("Select root folder") at the folder typed in
    // `edit` and puts the chosen folder there.
    void browseFolderInto(QLineEdit* edit);
    // Tells the user why the entries are refused; returns `field`, the control
    // that is to get the focus.
    QWidget* refuse(const QString& message, QWidget* field);

private:
    QString caption_;
};

// Lays out a dialog of pages: the list "Category" on the left, `caption` over
// `pages` on the right, and OK and Cancel below, which accept or reject it.
void LayOutCategoryDialog(QDialog* dialog, QListWidget* categories, QWidget* caption, QStackedWidget* pages);

#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QsciScintilla;

// The Find ("Find") and Replace ("Replace") dialogs of a code editor: one
// modeless dialog that shows the replace controls when asked.
class CFindReplaceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindReplaceDlg(QsciScintilla* editor);

    void Show(bool replace, const QString& selection);
    QString FindWhat() const;
    // Finds the next match; reports when there is none.
    bool FindNext();
    void ReplaceCurrent();
    int ReplaceAll();

private:
    bool FindFrom(bool fromSelectionStart);
    void ReportNotFound();

    QsciScintilla* editor_;
    QLineEdit* findWhat_;
    QLineEdit* replaceWith_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QRadioButton* up_;
    QWidget* replaceRow_;
    QPushButton* replace_;
    QPushButton* replaceAll_;
    QWidget* direction_;
};

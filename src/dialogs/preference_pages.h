#pragma once

#include <QStringList>

#include "core/settings_store.h"
#include "dialogs/embedded_dlg.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The simple pages of the Preferences dialog. Each shows its settings when it
// is built and puts the edited values back only when asked to (on OK).

// "General": reopening the last documents and the line break written on save.
class CDlgPropGeneral : public CZDKEmbeddedDlg {
    Q_OBJECT
public:
    explicit CDlgPropGeneral(const CZDKSettings& settings, QWidget* parent = nullptr);
    void Store(CZDKSettings& settings) const;

    QCheckBox* reopenDocuments() const { return reopen_; }
    QComboBox* lineBreakType() const { return lineBreak_; }

private:
    QCheckBox* reopen_;
    QComboBox* lineBreak_;
};

// "Editor": line wrapping in the code editors, pages changed by other
// programs, and the size above which a page opens as a large page.
class CDlgPropEditor : public CZDKEmbeddedDlg {
    Q_OBJECT
public:
    explicit CDlgPropEditor(const CZDKSettings& settings, QWidget* parent = nullptr);
    void Store(CZDKSettings& settings) const;

    QCheckBox* automaticWrapping() const { return wrap_; }
    QCheckBox* reloadChangedPages() const { return reloadChanged_; }
    QSpinBox* largePageSize() const { return largePageSize_; }

private:
    QCheckBox* wrap_;
    QCheckBox* reloadChanged_;
    QSpinBox* largePageSize_;
};

// "New document": the skeleton, extension and encoding of new pages, and the
// encoding of pages that declare none. `charsets` and `descriptions` are the
// encoding list's charset names and display names, in parallel.
class CDlgPropNewDoc : public CZDKEmbeddedDlg {
    Q_OBJECT
public:
    // The longest default extension the edit box takes.
    static constexpr int kExtensionLimit = 8;

    CDlgPropNewDoc(const CZDKSettings& settings, QStringList charsets, QStringList descriptions,
                   QWidget* parent = nullptr);
    void Store(CZDKSettings& settings) const;

    QComboBox* documentType() const { return documentType_; }
    QLineEdit* defaultExtension() const { return extension_; }
    QComboBox* defaultEncoding() const { return encoding_; }
    QComboBox* missingCharsetEncoding() const { return detect_; }

private:
    // The line of the encoding named `charset` ("iso-8859-1" when empty), found
    // by its display name; the first line when the name is not listed.
    int encodingLineOf(QString charset) const;
    // The charset whose display name is exactly the selected line, or empty.
    QString selectedCharset() const;

    QStringList charsets_;
    QStringList descriptions_;
    QComboBox* documentType_;
    QLineEdit* extension_;
    QComboBox* encoding_;
    QComboBox* detect_;
};

#pragma once

#include <QDialog>
#include <QLabel>
#include <QStringList>

#include "core/browser_list.h"
#include "core/settings_store.h"

class QListWidget;
class QStackedWidget;
class CZDKEmbeddedDlg;
class CDlgPropGeneral;
class CDlgPropEditor;
class CDlgPropNewDoc;
class CDlgPropBrowser;

// The title line over the pages: the category's name on a blue bar.
class CZDKCaptionBar : public QLabel {
    Q_OBJECT
public:
    explicit CZDKCaptionBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Preferences": a category list and its four pages, which stay alive while
// the dialog is open. OK puts every page's values into the settings in memory
// (nothing else: the opener takes the browser list, writes and applies);
// Cancel leaves everything as it was.
class CZDKPreferencesDlg : public QDialog {
    Q_OBJECT
public:
    enum Position { General, Editor, NewDocument, PreviewInBrowser, CategoryCount };

    // `startPosition` selects a category when it is one (a negative number: none);
    // otherwise "Editing item" does, and a stored position that is no category
    // shows the first. `charsets` and `descriptions` are the encoding list.
    CZDKPreferencesDlg(CZDKSettings& settings, BrowserList browsers, QStringList charsets,
                       QStringList descriptions, int startPosition = -1, QWidget* parent = nullptr);

    void accept() override;

    // The browser list as the "Preview in browser" page has edited it.
    const BrowserList& browsers() const;
    // The position of the page shown.
    int currentPosition() const;

    QListWidget* categoryList() const { return categories_; }
    CZDKCaptionBar* captionBar() const { return caption_; }
    CDlgPropGeneral* generalPage() const { return general_; }
    CDlgPropEditor* editorPage() const { return editor_; }
    CDlgPropNewDoc* newDocumentPage() const { return newDocument_; }
    CDlgPropBrowser* browserPage() const { return browser_; }
    QWidget* currentPage() const;

private:
    void addPage(CZDKEmbeddedDlg* page);
    void showPage(int position);

    CZDKSettings& settings_;
    QListWidget* categories_;
    CZDKCaptionBar* caption_;
    QStackedWidget* pages_;
    CDlgPropGeneral* general_;
    CDlgPropEditor* editor_;
    CDlgPropNewDoc* newDocument_;
    CDlgPropBrowser* browser_;
};

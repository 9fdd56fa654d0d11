#pragma once

#include <QObject>

#include "document/kestrova_doc.h"

// The page events of the studio, in one place: the page documents, their
// windows and the commands around them emit them; the plug-in host listens
// and tells the running plug-in.
class PageEvents : public QObject {
    Q_OBJECT
signals:
    // A page is about to change its text or to be asked about: `pageState` is
    // 0 for a new or opened page, 1 for the question whether to save it.
    void pageChanging(int pageState);
    // The Save As dialog is about to open, and has closed.
    void saveAsStarting();
    void saveAsFinished();
    // Around the "Manage Sites..." dialog.
    void manageSitesStarting();
    void manageSitesFinished();
    // A preview in a browser is starting.
    void previewStarting();
    // The selected page tab is about to change to another existing tab, and has.
    void tabChanging();
    void tabChanged();
    // The text of `page` changed, by the user or by the program.
    void pageTextChanged(CKestrovaDoc* page);
    // An undo or redo is changing the active page's text (sent once for each
    // piece of text it puts back, before that piece goes in).
    void pageUndoneOrRedone();
    // A page window has closed.
    void pageWindowClosed();
    // The last page tab has been removed.
    void lastTabRemoved();
};

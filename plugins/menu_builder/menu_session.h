// One run of Menu Builder: the menu being edited, the panes and preview that
// show it, and its trips to and from the page through the host.
#pragma once

#include <QObject>
#include <QPointer>

#include "menu_model.h"
#include "quorvane_plugin.h"

class QTextBrowser;
class SettingsPane;
class StructurePane;

class MenuSession : public QObject {
    Q_OBJECT
public:
    // `webViews` draws the preview as a browser would; null: a plain drawing.
    MenuSession(IHost* host, IWebViews* webViews);
    ~MenuSession() override;

    // Loads the page's menu, if it has one, and fills the studio's panes.
    void open();
    // Reads the page again: it may be another page or have been edited.
    void sync();
    // Writes the menu into the page as one replacement of its text.
    void write();

private:
    void loadFromPage();
    void showMenu();
    void updatePreview();

    void makePreview(void* page);

    IHost* host_;
    IWebViews* webViews_;
    Menu menu_;
    QString nameInPage_;  // the name the menu has in the page; empty when not there
    // The page and its menu as last read or written, to tell a page that
    // really changed from one that was only saved or previewed.
    QString pagePath_;
    QByteArray pageMenu_;
    QPointer<StructurePane> structure_;
    QPointer<SettingsPane> settings_;
    QPointer<QWidget> preview_;  // a web view, or a QTextBrowser
};

#pragma once

#include <QWidget>

#include "plugins/host_page.h"

class QsciScintilla;

// A page window for the plug-in host tests: a code editor above a "Menu
// Preview" page, shown in an MDI child of the main window. The host object
// finds it as the active page.
class TestPage : public QWidget, public HostPage {
public:
    // Opens a page with `text` in the main window and makes it active.
    static TestPage* open(const QByteArray& text, const QString& title = QStringLiteral("Page1"),
                          const QString& path = {});
    // Makes the host object see the active TestPage.
    static void installHook();

    QsciScintilla* editor() override { return editor_; }
    QString pathName() const override { return path_; }
    QString title() const override { return title_; }
    void setProvisionalPath(const QString& path) override { provisionalPath = path; }
    QWidget* menuPreviewPage() override { return preview_; }
    void refreshPreview() override;

    QString provisionalPath;
    // TextUpdateInProgress at each design refresh.
    QList<bool> updateFlagAtRefresh;

private:
    TestPage(const QByteArray& text, QString title, QString path);

    QsciScintilla* editor_;
    QWidget* preview_;
    QString title_;
    QString path_;
};

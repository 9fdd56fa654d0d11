/*
 * Maps preview commands to an entry of the browser list and opens the active page in that browser.
 * PreviewInBrowser resolves the entry through BrowserOfCommand, has the page saved, emits
 * previewStarting on the page events and hands the page's path to LaunchBrowser. LaunchBrowser
 * asks PreparePagePreview for the location to open, builds the arguments and starts the browser
 * detached. Most failed steps end the preview without a word; an untitled page previewed with a
 * chosen browser and a browser that cannot start are told to the user.
 */
#include "publishui/browser_preview.h"

#include <QProcess>

#include "core/settings_store.h"
#include "document/kestrova_doc.h"
#include "document/page_events.h"
#include "platform/prompts.h"
#include "publishui/testing_server_command.h"
#include "ui/command_ids.h"

// A command at or after PreviewBrowserFirst picks the entry at its offset, so PreviewBrowserFirst
// + 2 picks index 2. Any index outside the list comes back as -1, so callers only test for a
// negative value.
int CBrowserPreview::BrowserOfCommand(int command) const {
    const BrowserList& list = services_.browsers;
    int index = -1;
    if (command == Cmd::PreviewPrimary)
        index = list.primary;
    else if (command == Cmd::PreviewSecondary)
        index = list.secondary;
    else if (command == Cmd::PreviewButtonBrowser)
        index = ButtonBrowserIndex(list, services_.buttonBrowser.value());
    else if (command >= Cmd::PreviewBrowserFirst)
        index = command - Cmd::PreviewBrowserFirst;
    return index >= 0 && index < list.applications.size() ? index : -1;
}

void CBrowserPreview::PreviewInBrowser(int command) {
    const int index = BrowserOfCommand(command);
    const QString application = services_.browsers.applications.value(index);
    if (index < 0 || application.isEmpty()) return;
    // Only the button command and the per-browser commands make the browser the tool bar button's
    // one; the primary and secondary commands leave the button as it is.
    const bool chosenBrowser = command != Cmd::PreviewPrimary && command != Cmd::PreviewSecondary;
    if (chosenBrowser) services_.selectButtonBrowser(application);
    CKestrovaDoc* page = services_.activeDocument();
    // When SaveModified returns false the preview stops here without a message.
    if (!page || !page->SaveModified()) return;
    const QString path = page->GetPathName();
    // An untitled page ends the primary and secondary previews quietly; a chosen browser still
    // emits previewStarting and then asks the user to save first.
    if (path.isEmpty() && !chosenBrowser) return;
    emit services_.events.previewStarting();
    if (path.isEmpty()) {
        Prompts::current().message(services_.messageOwner, QStringLiteral("Save the document first."), {});
        return;
    }
    LaunchBrowser(application, path);
}

void CBrowserPreview::LaunchBrowser(const QString& application, const QString& page) {
    if (application.isEmpty() || page.isEmpty()) return;
    QString location;
    // -1 means there is nothing to open; 1 marks `location` as a web address rather than a file
    // path, which is passed on to BrowserArguments.
    const int kind = PreparePagePreview(page, services_.sites, location);
    if (kind < 0) return;
    const QStringList arguments = BrowserArguments(application, location, kind == 1,
                                                   FindDesktopBrowser(services_.desktopBrowsers, application));
    if (!QProcess::startDetached(application, arguments))
        Prompts::current().message(services_.messageOwner,
                                   QStringLiteral("The browser %1 could not be started.").arg(application), {},
                                   Prompts::Icon::Error);
}

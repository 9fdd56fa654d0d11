#pragma once

// The page events a running plug-in is told about through the notification
// object it registered, and the page state they leave. The studio's page,
// tab, site and preview code calls these at the moments named.
namespace PluginNotifications {

// A new page is being initialised.
void NewPageInitialising();
// A page is being opened from a file.
void PageOpening();
// A modified page is about to ask whether to save it.
void SaveQuestionAsking();
// Around Save As of a page that already has a file path, whatever the outcome.
void BeforeSaveAs();
void AfterSaveAs();
// Around the "Manage Sites..." dialog.
void BeforeManageSites();
void AfterManageSites();
// A preview in a browser is starting.
void PreviewStarting();
// The selected page tab is about to change to another existing tab, and has.
void BeforeTabChange();
void AfterTabChange();
// A page window has closed.
void PageWindowClosed();
// The last page tab has been removed: the running plug-in is closed.
void LastTabRemoved();

}  // namespace PluginNotifications

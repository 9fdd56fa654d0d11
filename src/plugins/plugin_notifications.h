#pragma once

// The page events a running plug-in is told about through the notification
// object it registered, and the page state they leave. The page documents
// report theirs (new page, open, the save question, Save As) through the sink
// that Install() puts in place; the studio's window, site and preview code
// calls the functions below at the moments named.
namespace PluginNotifications {

// Puts the plug-in host's sink in place for the page documents.
void Install();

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

#pragma once

#include <QString>

class CZDKSites;
class QMainWindow;

// Brings the current site's testing server up to date for the page at
// `documentPath` and sets `target` to what a browser is to open. Returns what
// PreparePreviewLocation does: -1 nothing, 0 a file path, 1 a web address. A
// certificate the user trusts on the way is stored with the site.
int PreparePagePreview(const QString& documentPath, CZDKSites& sites, QString& target);

// Brings the current site's testing server up to date for the page at
// `documentPath`, as a preview does before it opens the browser, and tells in
// the status bar where the page can now be seen. Returns what
// PreparePreviewLocation does.
int UpdateTestingServer(const QString& documentPath, CZDKSites& sites, QMainWindow* window);

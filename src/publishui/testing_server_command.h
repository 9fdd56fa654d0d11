#pragma once

#include <QString>

class CZDKSites;
class QMainWindow;

// Brings the current site's testing server up to date for the page at
// `documentPath`, as a preview does before it opens the browser, and tells in
// the status bar where the page can now be seen. A certificate the user trusts
// on the way is stored with the site. Returns what PreparePreviewLocation does.
int UpdateTestingServer(const QString& documentPath, CZDKSites& sites, QMainWindow* window);

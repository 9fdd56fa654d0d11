/*
 * Prepares what a browser opens for a document. The current site is looked up by name and copied
 * into a PreviewRequest together with the site root and a callback for trusted certificates.
 * PreparePreviewLocation then does the work with the studio's countdown and progress windows.
 * UpdateTestingServer runs the same preparation and reports the resulting location in the status
 * bar.
 */
#include "publishui/testing_server_command.h"

#include <QMainWindow>
#include <QStatusBar>

#include "publish/preview_location.h"
#include "publishui/studio_publish_ui.h"
#include "sites/sites.h"

int PreparePagePreview(const QString& documentPath, CZDKSites& sites, QString& target) {
    const QString siteName = sites.GetCurrentSiteName();
    const CZDKSiteItem* current = sites.FindSite(siteName);
    // The synchronisation works on a copy: the stored site changes only through the store.
    const CZDKSiteItem site = current ? *current : CZDKSiteItem();
    PreviewRequest request;
    request.documentPath = documentPath;
    request.site = current ? &site : nullptr;
    request.siteRoot = sites.GetCurrentSiteRoot();
    // The callback looks the site up again by name instead of writing to the copy, so the
    // fingerprint reaches the stored site and is saved; if the site is gone by then, nothing is
    // stored.
    request.trustCertificate = [&sites, siteName](const QString& trusted) {
        if (CZDKSiteItem* stored = sites.FindSite(siteName)) {
            stored->ftpTrustedFingerprint = trusted;
            sites.SaveSite(*stored);
        }
    };
    StudioPublishUi ui;
    return PreparePreviewLocation(ui, request, target);
}

int UpdateTestingServer(const QString& documentPath, CZDKSites& sites, QMainWindow* window) {
    QString target;
    const int result = PreparePagePreview(documentPath, sites, target);
    // The message appears only for a result of 0 or 1, and only when a window was given.
    if (result >= 0 && window) window->statusBar()->showMessage(QStringLiteral("Testing server up to date: %1").arg(target));
    return result;
}

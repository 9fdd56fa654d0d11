#pragma once

#include <QByteArray>
#include <QString>

// The text of a new page for "Default Document Type" (1 HTML 4.01, 2 XHTML 1.0,
// anything else a bare html element), before its charset element is added.
QByteArray PageSkeleton(int documentType);

// Puts the charset element after the head start tag: the charset of `codePage`
// from the encoding list, else `defaultCharset`; closed with "/>" for XHTML.
void InsertCharsetMeta(QByteArray& text, int codePage, int documentType,
                       const QString& defaultCharset, const QByteArray& lineBreak);

// The name proposed when an untitled page is first saved: the title without
// its modified marker, cut before the first of "*?#%;/\", with the extension,
// in the site's root folder when a site is current.
QString DefaultPageName(const QString& title, const QString& defaultExtension,
                        const QString& siteRoot);

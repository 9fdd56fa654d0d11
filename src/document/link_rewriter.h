#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The relative path from the folder of `newPath` to the folder of `oldPath`,
// with "/" separators and a trailing "/" when not empty ("../images/", "a/b/").
QByteArray RelativePrefix(const QString& oldPath, const QString& newPath);

// One link value seen from the new folder: `prefix` put in front and the result
// tidied of "folder/../" steps. Links with a scheme ("mailto:", "http:"), links
// holding "http", protocol-relative and root-relative links come back unchanged.
QByteArray RewriteLink(const QByteArray& prefix, const QByteArray& link);

// Rewrites the links of the text with `prefix`: the quoted values of the
// attributes "src", "href", "background", "HREF" and "BACKGROUND" (except
// fragments) and the values of url(...) that directly follow a property's
// colon. Each pass copies the text once, so the work grows with the text.
void RewriteLinks(QByteArray& text, const QByteArray& prefix);

// `text` with <base href="..."> for the folder of `pagePath` right after the
// head start tag, so that the preview resolves relative links, made in one
// copy; none when the text has no head or the page is untitled.
std::optional<QByteArray> WithBaseElement(QByteArrayView text, const QString& pagePath);
// The same element inserted into `text` itself, which is left as it is where
// WithBaseElement gives none; a buffer with room to spare is not copied.
void InsertBaseElement(QByteArray& text, const QString& pagePath);

/*
 * Builds the starting text of a new page and the name it is first saved under. PageSkeleton joins
 * a doctype and html start tag, chosen by document type, with a fixed head and body, all with CR
 * LF breaks. InsertCharsetMeta then puts a meta element after the first head tag of that text.
 * DefaultPageName makes a file name out of the window title.
 */
#include "document/page_skeleton.h"

#include "platform/charsets.h"

namespace {

const char kHtml401Doctype[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n";
const char kXhtml10Doctype[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n";
const char kHtmlStart[] = "<html>\r\n";
const char kXhtmlStart[] = "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n";
const char kHeadAndBody[] = "<head>\r\n</head>\r\n<body>\r\n\r\n</body>\r\n</html>";
// The tag is left open so that the caller closes it with "/>" for XHTML or ">" otherwise.
const char kCharsetMeta[] = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\"";

// The filter extension of the page template, used when no default extension is set.
const char kTemplateExtension[] = ".html";

}  // namespace

QByteArray PageSkeleton(int documentType) {
    QByteArray text;
    if (documentType == 1)
        text = QByteArray(kHtml401Doctype) + kHtmlStart;
    else if (documentType == 2)
        text = QByteArray(kXhtml10Doctype) + kXhtmlStart;
    else
        text = kHtmlStart;
    return text + kHeadAndBody;
}

void InsertCharsetMeta(QByteArray& text, int codePage, int documentType,
                       const QString& defaultCharset, const QByteArray& lineBreak) {
    QString charset = Charsets::charsetOf(codePage);
    if (charset.isEmpty()) charset = defaultCharset;
    const QByteArray element = QString::fromLatin1(kCharsetMeta).arg(charset).toUtf8() +
                               (documentType == 2 ? "/>" : ">");
    // The first "head" is taken, lowercase before uppercase; the text is left unchanged when
    // neither is found.
    qsizetype head = text.indexOf("head");
    if (head < 0) head = text.indexOf("HEAD");
    if (head < 0) return;
    const qsizetype close = text.indexOf('>', head);
    if (close < 0) return;
    // The element lands right after the ">" that ends that tag, with a line break on each side.
    text.insert(close + 1, lineBreak + element + lineBreak);
}

QString DefaultPageName(const QString& title, const QString& defaultExtension,
                        const QString& siteRoot) {
    QString name = title;
    // "Untitled1 *" loses its modified marker and becomes "Untitled1.html" with no default
    // extension set.
    if (name.endsWith(QLatin1String(" *"))) name.chop(2);
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Cut at the first forbidden character: "a#b" keeps "a".
        if (QStringLiteral("*?#%;/\\").contains(name[i])) {
            name.truncate(i);
            break;
        }
    }
    name += defaultExtension.isEmpty() ? QString::fromLatin1(kTemplateExtension) : defaultExtension;
    if (siteRoot.isEmpty()) return name;
    // A slash is added only when missing: "/site" gives "/site/a.html".
    return siteRoot.endsWith('/') ? siteRoot + name : siteRoot + '/' + name;
}

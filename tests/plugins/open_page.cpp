#include "open_page.h"

#include <QFile>

#include "app/kestrova_app.h"
#include "platform/environment.h"
#include "views/doc_template.h"
#include "views/child_frame.h"

// Written to a file of its own in the test's temporary folder and opened, as
// the user would open a page.
CChildFrame* openPage(const QByteArray& text) {
    static int count = 0;
    const QString path = Environment::tempFolder() + QStringLiteral("page%1.html").arg(++count);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return nullptr;
    file.close();
    CZDKMultiDocTemplate* pages = theApp()->docTemplate();
    return pages->OpenDocumentFile(path) ? pages->ActivePageWindow() : nullptr;
}

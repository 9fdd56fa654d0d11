#include "document/page_encoding.h"

#include "core/settings_store.h"
#include "document/line_breaks.h"

namespace {

struct MarkInfo {
    ByteOrderMark mark;
    QByteArray bytes;
    int codePage;
};

const MarkInfo kMarks[] = {
    {ByteOrderMark::Utf8, QByteArray("\xEF\xBB\xBF"), 65001},
    {ByteOrderMark::Utf16LE, QByteArray("\xFF\xFE"), 1200},
    {ByteOrderMark::Utf16BE, QByteArray("\xFE\xFF"), 1201},
};

const MarkInfo* markInfo(ByteOrderMark mark) {
    for (const MarkInfo& info : kMarks)
        if (info.mark == mark) return &info;
    return nullptr;
}

// Steps 2 and 3 of finding a code page: the default charset or detection, and 0
// when neither knows.
int fallbackCodePage(const QByteArray& detectFrom, const EncodingDefaults& defaults) {
    const int codePage = defaults.detect ? DetectCodePage(detectFrom)
                                         : Charsets::codePageOf(defaults.defaultCharset);
    return codePage < 0 ? 0 : codePage;
}

}  // namespace

EncodingDefaults EncodingDefaults::From(const CZDKSettings& settings) {
    return {settings.detectType.value() != 0, settings.encodeType.value()};
}

int CharsetFromDeclaration(const QByteArray& text) {
    const qsizetype charset = text.indexOf("charset");
    if (charset < 0) return -1;
    const qsizetype equals = text.indexOf('=', charset);
    if (equals < 0) return -1;
    qsizetype start = equals + 1;
    char closingQuote = '"';
    if (start < text.size() && (text[start] == '"' || text[start] == '\'')) {
        closingQuote = text[start];
        ++start;
    }
    for (qsizetype end = start; end < text.size(); ++end) {
        const char c = text[end];
        if (c == '"' || c == ';' || c == ' ' || c == closingQuote) {
            if (end == start) return -1;
            const int codePage = Charsets::codePageOf(QString::fromLatin1(text.mid(start, end - start)));
            // Text where the declaration can be read is not UTF-16: such a
            // declaration is a mislabelled UTF-8 page, as browsers take it.
            return codePage == 1200 || codePage == 1201 ? 65001 : codePage;
        }
    }
    return -1;
}

int DetectCodePage(const QByteArray& bytes) { return Charsets::detectCodePage(bytes); }

DecodedPage DecodePage(const QByteArray& fileBytes, const EncodingDefaults& defaults) {
    DecodedPage page;
    QByteArray bytes = fileBytes;
    for (const MarkInfo& info : kMarks) {
        if (bytes.startsWith(info.bytes)) {
            page.mark = info.mark;
            page.codePage = info.codePage;
            bytes.remove(0, info.bytes.size());
            break;
        }
    }
    if (page.mark == ByteOrderMark::None) {
        page.codePage = CharsetFromDeclaration(bytes);
        if (page.codePage == -1) page.codePage = fallbackCodePage(bytes, defaults);
    }
    page.text = Charsets::toUtf8(static_cast<uint32_t>(page.codePage), bytes, &page.report);
    if (page.report.invalidBytes && page.mark != ByteOrderMark::None)
        page.report.firstInvalidOffset += markInfo(page.mark)->bytes.size();
    NormaliseLineBreaks(page.text, "\n");
    return page;
}

QByteArray EncodePage(const QByteArray& text, int& codePage, ByteOrderMark mark,
                      const QByteArray& fileText, const EncodingDefaults& defaults) {
    const MarkInfo* info = markInfo(mark);
    if (info) {
        codePage = info->codePage;
    } else {
        const int declared = CharsetFromDeclaration(text);
        if (declared != -1) codePage = declared;
        if (codePage == -1) codePage = fallbackCodePage(fileText, defaults);
    }
    QByteArray bytes = Charsets::fromUtf8(static_cast<uint32_t>(codePage), text);
    if (info) bytes.prepend(info->bytes);
    return bytes;
}

QString CharsetNameOf(int codePage) {
    const QString name = Charsets::charsetOf(codePage);
    return name.isEmpty() ? QStringLiteral("utf-8") : name;
}

#include "document/page_encoding.h"

#include <algorithm>
#include <cstdint>

#include "core/settings_store.h"
#include "document/line_breaks.h"
#include "platform/single_byte_codec.h"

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

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool endsValue(char c) {
    return c == '"' || c == '\'' || c == ';' || c == '/' || c == '>' || isSpace(c);
}

qsizetype skipSpaces(const QByteArray& text, qsizetype at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// No charset name is longer; reading no further keeps a page full of
// unterminated "charset=" from costing time that grows with its square.
constexpr qsizetype kMaxCharsetNameLength = 64;

// The value of "name = value" where `at` is just after the name: spaces may
// surround the "=", a quote may open the value, and the value ends at a quote,
// ";", white space, "/" or ">". Empty when there is no "=", the text ends
// inside the value or the value is too long to be a charset name.
QByteArray assignedValue(const QByteArray& text, qsizetype at) {
    at = skipSpaces(text, at);
    if (at >= text.size() || text[at] != '=') return {};
    at = skipSpaces(text, at + 1);
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) ++at;
    const qsizetype last = std::min(text.size(), at + kMaxCharsetNameLength + 1);
    for (qsizetype end = at; end < last; ++end)
        if (endsValue(text[end])) return text.mid(at, end - at);
    return {};
}

// Text where the declaration can be read is not UTF-16: such a declaration is
// a mislabelled UTF-8 page, as browsers take it.
int declaredCodePage(const QByteArray& name) {
    if (name.isEmpty()) return -1;
    const int codePage = Charsets::codePageOf(QString::fromLatin1(name));
    return codePage == 1200 || codePage == 1201 ? 65001 : codePage;
}

// The first "charset" assignment that names a known charset; other uses of the
// word (in a script, in prose) are passed over.
int codePageFromCharsetAttribute(const QByteArray& text) {
    static const QByteArray kCharset("charset");
    for (qsizetype at = text.indexOf(kCharset); at >= 0; at = text.indexOf(kCharset, at + 1)) {
        const int codePage = declaredCodePage(assignedValue(text, at + kCharset.size()));
        if (codePage != -1) return codePage;
    }
    return -1;
}

// The encoding of an XML declaration that opens the text (XHTML pages).
int codePageFromXmlDeclaration(const QByteArray& text) {
    const qsizetype start = skipSpaces(text, 0);
    if (text.mid(start, 5) != "<?xml") return -1;
    const qsizetype end = text.indexOf("?>", start);
    if (end < 0) return -1;
    const QByteArray declaration = text.mid(start, end - start);
    static const QByteArray kEncoding("encoding");
    const qsizetype encoding = declaration.indexOf(kEncoding);
    return encoding < 0 ? -1 : declaredCodePage(assignedValue(declaration, encoding + kEncoding.size()));
}

// Where the piece of `text` that starts at `from` ends: after a line feed
// where there is one within reach, else before a character, never inside one
// or inside a CR LF pair. Each piece then converts as it does in the whole text.
qsizetype pieceEnd(QByteArrayView text, qsizetype from) {
    constexpr qsizetype kPieceSize = qsizetype(1) << 20;
    if (text.size() - from <= kPieceSize) return text.size();
    qsizetype end = from + kPieceSize;
    const qsizetype lineFeed = text.lastIndexOf('\n', end);
    if (lineFeed >= from) return lineFeed + 1;
    // No line feed up to `end`, so no CR LF pair is split there; back off to
    // the start of the character (a UTF-8 character has at most three
    // continuation bytes).
    const auto isContinuation = [&](qsizetype at) { return (uint8_t(text[at]) & 0xC0) == 0x80; };
    for (int step = 0; step < 3 && isContinuation(end); ++step) --end;
    return end;
}

// Hands `text` to `write` in pieces of about a megabyte; false once it refuses one.
template <typename Write>
bool forEachPiece(QByteArrayView text, const Write& write) {
    for (qsizetype from = 0; from < text.size();) {
        const qsizetype end = pieceEnd(text, from);
        if (!write(text.sliced(from, end - from))) return false;
        from = end;
    }
    return true;
}

}  // namespace

EncodingDefaults EncodingDefaults::From(const CZDKSettings& settings) {
    return {settings.detectType.value() != 0, settings.encodeType.value()};
}

int CharsetFromDeclaration(const QByteArray& text) {
    const int codePage = codePageFromCharsetAttribute(text);
    return codePage != -1 ? codePage : codePageFromXmlDeclaration(text);
}

int DetectCodePage(const QByteArray& bytes) { return Charsets::detectCodePage(bytes); }

namespace {

// The mark, else the declaration, else the default charset or detection, as
// `bytes` (the start of the file) show them; the mark is taken off `bytes`.
void findCodePage(QByteArray& bytes, const EncodingDefaults& defaults, DecodedPage& page) {
    for (const MarkInfo& info : kMarks) {
        if (bytes.startsWith(info.bytes)) {
            page.mark = info.mark;
            page.codePage = info.codePage;
            bytes.remove(0, info.bytes.size());
            return;
        }
    }
    page.codePage = CharsetFromDeclaration(bytes);
    if (page.codePage == -1) page.codePage = fallbackCodePage(bytes, defaults);
}

QByteArray decodeToLf(int codePage, const QByteArray& bytes, ConversionReport* report) {
    if (const SingleByteCodec* codec = SingleByteCodec::of(static_cast<uint32_t>(codePage)))
        return codec->decodeToLf(bytes, report);
    QByteArray text = Charsets::toUtf8(static_cast<uint32_t>(codePage), bytes, report,
                                       Charsets::InvalidBytes::Escape);
    NormaliseLineBreaks(text, "\n");
    return text;
}

// Whether a line feed byte always ends a character in `codePage`, so that the
// bytes can be decoded in pieces cut after line feeds.
bool decodesByLines(int codePage) {
    return codePage == 0 || codePage == 65001 ||
           SingleByteCodec::of(static_cast<uint32_t>(codePage)) ||
           Charsets::isSingleByte(static_cast<uint32_t>(codePage));
}

qsizetype markSize(ByteOrderMark mark) {
    const MarkInfo* info = markInfo(mark);
    return info ? info->bytes.size() : 0;
}

}  // namespace

DecodedPage DecodePage(const QByteArray& fileBytes, const EncodingDefaults& defaults) {
    DecodedPage page;
    QByteArray bytes = fileBytes;
    findCodePage(bytes, defaults, page);
    page.text = decodeToLf(page.codePage, bytes, &page.report);
    if (page.report.invalidBytes) {
        page.report.firstInvalidOffset += markSize(page.mark);
        page.firstInvalidLine = LineOfOffset(fileBytes, page.report.firstInvalidOffset);
    }
    return page;
}

DecodedPage DecodePageInPieces(QIODevice& file, const EncodingDefaults& defaults,
                               qsizetype pieceSize, const std::function<void(const QByteArray&)>& take) {
    DecodedPage page;
    QByteArray pending = file.read(pieceSize);
    findCodePage(pending, defaults, page);
    if (!decodesByLines(page.codePage)) {
        pending += file.readAll();
        take(decodeToLf(page.codePage, pending, &page.report));
        if (page.report.invalidBytes) {
            page.firstInvalidLine = LineOfOffset(pending, page.report.firstInvalidOffset);
            page.report.firstInvalidOffset += markSize(page.mark);
        }
        return page;
    }
    qsizetype offset = markSize(page.mark);  // in the file, of pending's first byte
    qsizetype linesBefore = 0;
    bool last = file.atEnd();
    for (;;) {
        const qsizetype cut = last ? pending.size() : pending.lastIndexOf('\n') + 1;
        if (cut > 0) {
            const QByteArray piece = pending.left(cut);
            pending.remove(0, cut);
            ConversionReport report;
            take(decodeToLf(page.codePage, piece, &report));
            if (report.invalidBytes && !page.report.invalidBytes) {
                page.report = {true, offset + report.firstInvalidOffset};
                page.firstInvalidLine = linesBefore + LineOfOffset(piece, report.firstInvalidOffset);
            }
            linesBefore += LineOfOffset(piece, piece.size()) - 1;
            offset += cut;
        }
        if (last) return page;
        const qsizetype held = pending.size();
        pending += file.read(pieceSize);
        // A read that brings nothing ends it too: the caller sees the file's error.
        last = file.atEnd() || pending.size() == held;
    }
}

bool WritePage(QByteArrayView text, const QByteArray& lineBreak, int& codePage, ByteOrderMark mark,
               const QByteArray& fileText, const EncodingDefaults& defaults, const ByteSink& write) {
    const MarkInfo* info = markInfo(mark);
    if (info) {
        codePage = info->codePage;
    } else {
        // Line breaks are blanks to the declaration either way, so it can be
        // read before they are rewritten.
        const int declared = CharsetFromDeclaration(QByteArray::fromRawData(text.data(), text.size()));
        if (declared != -1) codePage = declared;
        if (codePage == -1) codePage = fallbackCodePage(fileText, defaults);
        const SingleByteCodec* codec = SingleByteCodec::of(static_cast<uint32_t>(codePage));
        if (codec && !lineBreak.isEmpty())
            return forEachPiece(text, [&](QByteArrayView piece) { return write(codec->encode(piece, lineBreak)); });
    }
    if (codePage == 0 || codePage == 65001) {
        // Written a piece at a time as well: a huge page is never copied whole.
        if (info && !write(info->bytes)) return false;
        return forEachPiece(text, [&](QByteArrayView piece) {
            QByteArray utf8 = piece.toByteArray();
            NormaliseLineBreaks(utf8, lineBreak);
            return write(Charsets::fromUtf8(static_cast<uint32_t>(codePage), utf8));
        });
    }
    QByteArray utf8 = text.toByteArray();
    NormaliseLineBreaks(utf8, lineBreak);
    QByteArray bytes = Charsets::fromUtf8(static_cast<uint32_t>(codePage), utf8);
    if (info) bytes.prepend(info->bytes);
    return write(bytes);
}

QString CharsetNameOf(int codePage) {
    const QString name = Charsets::charsetOf(codePage);
    return name.isEmpty() ? QStringLiteral("utf-8") : name;
}

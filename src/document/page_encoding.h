#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <functional>

#include "platform/byte_sink.h"
#include "platform/charsets.h"

// The byte-order mark a page file starts with. A mark decides the page's
// encoding and is written back when the page is saved.
enum class ByteOrderMark { None, Utf8, Utf16LE, Utf16BE };

// The code page declared by the text: the first "charset" assignment that names
// a known charset (quoted or not, spaces around "=" allowed), else the encoding
// of an opening XML declaration; -1 when there is none. "utf-16" reads as UTF-8.
int CharsetFromDeclaration(const QByteArray& text);

// The code page the detector finds most likely, or -1.
int DetectCodePage(const QByteArray& bytes);

struct CZDKSettings;

// Where a page's code page comes from when neither a mark nor a declaration
// gives it: detection, or the default charset (none: no conversion).
struct EncodingDefaults {
    bool detect = false;
    QString defaultCharset;

    static EncodingDefaults From(const CZDKSettings& settings);
};

// A page file's bytes turned into the editor's text.
struct DecodedPage {
    QByteArray text;  // UTF-8 with LF line breaks
    int codePage = 0;
    ByteOrderMark mark = ByteOrderMark::None;
    // Bytes invalid in the code page; the text holds them escaped, so saving
    // writes them back unchanged.
    ConversionReport report;
    // The line of the file where the first invalid byte is (from 1).
    qsizetype firstInvalidLine = 0;
};

// Finds the page's code page (mark, declaration, then the default charset or
// detection by "Detect type"), converts the bytes to UTF-8 and normalises the
// line breaks to LF.
DecodedPage DecodePage(const QByteArray& fileBytes, const EncodingDefaults& defaults);

// The same for a page read from `file` in pieces of about `pieceSize` bytes,
// each cut after a line feed, so the whole file is never held: `take` gets the
// text of each piece in order, and the page returned has none. The code page
// comes from the first piece alone. Encodings where a line feed byte can be
// part of a character (UTF-16) are read and decoded whole.
DecodedPage DecodePageInPieces(QIODevice& file, const EncodingDefaults& defaults,
                               qsizetype pieceSize, const std::function<void(const QByteArray&)>& take);

// Writes the bytes of `text` (UTF-8) to `write`, with every line break written
// as `lineBreak` (CR, LF or CR LF); false when `write` refused a piece.
// Updates `codePage` from the text's declaration unless a mark fixes the
// encoding; `fileText` is what detection looks at when the code page is still
// open. `text` may be the editor's own buffer: it is read, never copied whole,
// and a single-byte code page's bytes are made and written a piece at a time.
bool WritePage(QByteArrayView text, const QByteArray& lineBreak, int& codePage, ByteOrderMark mark,
               const QByteArray& fileText, const EncodingDefaults& defaults, const ByteSink& write);

// The charset name shown for a code page in messages.
QString CharsetNameOf(int codePage);

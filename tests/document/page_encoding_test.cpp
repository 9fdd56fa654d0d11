/*
 * Tests how pages are decoded to UTF-8 with LF breaks when loaded and encoded back when saved.
 * Decoding in pieces must match decoding whole. Load and save round trips must give the expected
 * bytes under the chosen detection and line-break settings. Bytes the encoding does not allow must
 * be reported once and written back as they were. The table-driven single-byte codecs must match
 * the general conversion. The fixture tests open real files through the application's document
 * template, so settings changed before openPage decide how a page is read.
 */
#include "document/page_encoding.h"

#include <QBuffer>

#include "document/line_breaks.h"
#include "document/page_fixture.h"
#include "platform/charsets.h"
#include "platform/single_byte_codec.h"

namespace {

// Copies the string's UTF-16 code units as raw bytes in the host's byte order, two bytes per unit,
// with no mark.
QByteArray utf16le(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray utf16be(const QString& text) {
    QByteArray bytes = utf16le(text);
    // Swaps the bytes of each two-byte unit. The i + 1 bound keeps an odd trailing byte out of the
    // swap.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// Used once as UTF-8 as it stands and once converted to code page 1251, as the two detection cases
// below.
const char kRussian[] =
    "Привет, мир! Это пример текста на русском языке для проверки кодировки страницы. "
    "Москва - столица России, крупнейший город страны и один из самых больших городов мира.";

using PageEncoding = PageFixture;

// A large page is read in pieces cut after line feeds; whatever the pieces,
// it decodes as it does whole: the same text, code page and mark, and the same
// first invalid byte and line. The first piece holds each page's declaration.
TEST(PageDecoding, InPiecesAsWhole) {
    // Twelve copies make the body far longer than the 64-byte pieces, so most pages split many
    // times.
    const QByteArray body = QByteArray("<p>caf\xC3\xA9, line of a page</p>\r\n").repeated(12);
    const QByteArray latin1Body = QByteArray("<p>caf\xE9</p>\r\n").repeated(30);
    const struct {
        const char* name;
        QByteArray page;
    } cases[] = {
        {"utf-8, CR LF", "<meta charset=\"utf-8\">\r\n" + body},
        {"utf-8 invalid late", "<meta charset=\"utf-8\">\n" + body + "x\xFF\n" + body},
        {"utf-8 mark", "\xEF\xBB\xBF<p>\n" + body + "\xC3\n"},
        {"latin-1 declared", "<meta charset=\"iso-8859-1\">\r\n" + latin1Body},
        {"windows-1251 unassigned late", "<meta charset=\"windows-1251\">\n" + latin1Body + "\x98\n"},
        {"shift_jis, decoded whole", "<meta charset=\"shift_jis\">\n" + latin1Body + "x\x81\x20y"},
        {"utf-16 mark, decoded whole", "\xFF\xFE" + utf16le(QString::fromUtf8(body))},
        {"CR breaks only", "<meta charset=\"utf-8\">\r" + QByteArray("<p>\xC3\xA9</p>\r").repeated(40)},
        {"no line break at the end", "<meta charset=\"utf-8\">\n" + body + "<p>last"},
        {"empty", ""},
    };
    // Both decodings use the same defaults, so any difference between them comes from the piecing
    // alone.
    const EncodingDefaults defaults{false, QStringLiteral("windows-1252")};
    for (const auto& c : cases) {
        const DecodedPage whole = DecodePage(c.page, defaults);
        // Pieces of 64 and 100 bytes split the pages, while 1 << 20 (1,048,576 bytes) takes each
        // page in one piece.
        for (const qsizetype pieceSize : {64, 100, 1 << 20}) {
            QByteArray file = c.page;
            QBuffer buffer(&file);
            ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
            QByteArray text;
            int pieces = 0;
            const DecodedPage inPieces = DecodePageInPieces(buffer, defaults, pieceSize, [&](const QByteArray& piece) {
                text += piece;
                ++pieces;
            });
            const std::string name = c.name + std::string(", pieces of ") + std::to_string(pieceSize);
            EXPECT_TRUE(text == whole.text) << name;
            // When decoding in pieces, the text reaches only the callback; the returned page
            // carries just the code page, mark, report and line.
            EXPECT_TRUE(inPieces.text.isEmpty()) << name;
            EXPECT_EQ(inPieces.codePage, whole.codePage) << name;
            EXPECT_EQ(inPieces.mark, whole.mark) << name;
            EXPECT_EQ(inPieces.report.invalidBytes, whole.report.invalidBytes) << name;
            EXPECT_EQ(inPieces.report.firstInvalidOffset, whole.report.firstInvalidOffset) << name;
            EXPECT_EQ(inPieces.firstInvalidLine, whole.firstInvalidLine) << name;
            // Pages in code pages 932 and 1200 are decoded whole, as their names say, and a page
            // with no LF cannot be cut after one. Only the other pages must arrive in more than
            // two pieces.
            if (pieceSize == 64 && c.page.contains('\n') && whole.codePage != 932 && whole.codePage != 1200) {
                EXPECT_GT(pieces, 2) << name;
            }
        }
    }
}

// Each page is opened with the given settings, checked in the editor, saved
// back over itself and compared with the expected file.
TEST_F(PageEncoding, LoadAndSaveRoundTrips) {
    // editorText is the editor's content after loading, in UTF-8 with LF breaks. saved is the file
    // expected after saving over the original.
    struct Case {
        const char* name;
        QByteArray file;
        int detectType;
        int returnCaretType;
        QByteArray editorText;
        int codePage;
        QByteArray saved;
    };
    const QByteArray latin1Page =
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\ncaf\xE9\r\n";
    const QByteArray html5Page = "<meta charset=\"utf-8\">\ncaf\xC3\xA9 \xE2\x82\xAC\n";
    const QByteArray sjisText = Charsets::fromUtf8(932, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    const QString utf16Text = QStringLiteral("<p>\u041F\u0440\u0438</p>\r\n");
    // In these cases returnCaretType 0 saves CR LF, 1 saves CR, and 2 and 5 save LF, whatever
    // breaks the file had. A page with no declaration, no mark and no detection opens as 28591,
    // and so does a page whose declared charset is unknown.
    const Case cases[] = {
        {"declared latin-1, CR LF", latin1Page, 0, 0,
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\ncaf\xC3\xA9\n",
         28591, latin1Page},
        {"HTML5 declaration", html5Page, 0, 2, html5Page, 65001, html5Page},
        {"single-quoted declaration", "<meta charset='shift_jis'>\n" + sjisText, 0, 2,
         "<meta charset='shift_jis'>\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 932,
         "<meta charset='shift_jis'>\n" + sjisText},
        {"default charset", "caf\xE9\n", 0, 0, "caf\xC3\xA9\n", 28591, "caf\xE9\r\n"},
        {"detected UTF-8", QByteArray(kRussian), 1, 0, QByteArray(kRussian), 65001,
         QByteArray(kRussian)},
        {"detected windows-1251", Charsets::fromUtf8(1251, kRussian), 1, 0, QByteArray(kRussian),
         1251, Charsets::fromUtf8(1251, kRussian)},
        {"UTF-8 mark beats declaration", "\xEF\xBB\xBF<meta charset=\"iso-8859-1\">\xC3\xA9", 0, 0,
         "<meta charset=\"iso-8859-1\">\xC3\xA9", 65001,
         "\xEF\xBB\xBF<meta charset=\"iso-8859-1\">\xC3\xA9"},
        {"UTF-16LE mark", "\xFF\xFE" + utf16le(utf16Text), 0, 0,
         "<p>\xD0\x9F\xD1\x80\xD0\xB8</p>\n", 1200, "\xFF\xFE" + utf16le(utf16Text)},
        {"UTF-16BE mark", "\xFE\xFF" + utf16be(utf16Text), 0, 0,
         "<p>\xD0\x9F\xD1\x80\xD0\xB8</p>\n", 1201, "\xFE\xFF" + utf16be(utf16Text)},
        {"CR breaks", "a\rb\nc\r\n", 0, 1, "a\nb\nc\n", 28591, "a\rb\rc\r"},
        {"line break setting 5 keeps LF", "a\r\nb", 0, 5, "a\nb", 28591, "a\nb"},
        {"unknown charset falls back", "<meta charset=\"klingon\">\xE9", 0, 0,
         "<meta charset=\"klingon\">\xC3\xA9", 28591, "<meta charset=\"klingon\">\xE9"},
        {"zero bytes", QByteArray("a\0b\xE9", 4), 0, 2, QByteArray("a\0b\xC3\xA9", 5), 28591,
         QByteArray("a\0b\xE9", 4)},
        {"no head, charset in a script",
         "<script>x.charset = cs;</script>\r\n<meta charset=\"utf-8\">\xC3\xA9", 0, 0,
         "<script>x.charset = cs;</script>\n<meta charset=\"utf-8\">\xC3\xA9", 65001,
         "<script>x.charset = cs;</script>\r\n<meta charset=\"utf-8\">\xC3\xA9"},
        {"unquoted HTML5 declaration, then typing", "<meta charset=utf-8>\n<p>\xC3\xA9", 0, 2,
         "<meta charset=utf-8>\n<p>\xC3\xA9", 65001, "<meta charset=utf-8>\n<p>\xC3\xA9"},
    };
    // Each case gets its own file name, page0.html, page1.html and so on, because no page is
    // closed inside this loop.
    int index = 0;
    for (const Case& c : cases) {
        settings().detectType.setValue(c.detectType);
        settings().returnCaretType.setValue(c.returnCaretType);
        CKestrovaDoc* doc = openPage(c.file, QStringLiteral("page%1.html").arg(index++));
        ASSERT_NE(doc, nullptr) << c.name;
        EXPECT_EQ(doc->GetEditorText(), c.editorText) << c.name;
        EXPECT_EQ(doc->CodePage, c.codePage) << c.name;
        ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName())) << c.name;
        EXPECT_EQ(readFile(doc->GetPathName()), c.saved) << c.name;
    }
    // No case may raise a prompt; invalid bytes would be reported through this same recorder.
    EXPECT_TRUE(prompts_.records().empty());
}

TEST_F(PageEncoding, TypedCharactersOutsideTheEncodingAreKept) {
    CKestrovaDoc* doc = openPage("<meta charset=\"iso-8859-1\">\r\nx\r\n");
    ASSERT_NE(doc, nullptr);
    // Seven UTF-8 bytes are appended straight into the editor, so the save must convert whatever
    // the editor holds. The expected file shows the rule: a character latin-1 lacks becomes a
    // numeric character reference, and one it has becomes its single byte.
    ViewOf(doc)->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 7UL, "\xE2\x82\xAC \xC3\xA9 ");
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    EXPECT_EQ(readFile(doc->GetPathName()), "<meta charset=\"iso-8859-1\">\r\nx\r\n&#8364; \xE9 ");
}

TEST_F(PageEncoding, ChangedDeclarationChangesTheEncoding) {
    CKestrovaDoc* doc = openPage("<meta charset=\"iso-8859-1\">\xE9");
    ASSERT_NE(doc, nullptr);
    // After the declaration changes to utf-8, the save writes the UTF-8 text unchanged and
    // CodePage reads 65001.
    app().ReplaceActivePageText("<meta charset=\"utf-8\">\xC3\xA9", false);
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    EXPECT_EQ(readFile(doc->GetPathName()), "<meta charset=\"utf-8\">\xC3\xA9");
    EXPECT_EQ(doc->CodePage, 65001);
}

// Bytes the page's encoding does not allow are kept through an unedited save,
// and the user hears of them once, with the encoding and the first line, in
// every way a page opens (session restore included).
TEST_F(PageEncoding, InvalidBytesAreReportedAndSavedBackUnchanged) {
    struct Case {
        const char* name;
        QByteArray file;
        const char* charset;
        int line;
    };
    const Case cases[] = {
        {"shift_jis lead byte without trail", "<meta charset=\"shift_jis\">\nok\nx\x81\x20y", "shift_jis", 3},
        {"shift_jis lead byte at the end", "<meta charset=\"shift_jis\">\nok\nbad \x82", "shift_jis", 3},
        {"euc-jp", "<meta charset=\"euc-jp\">\n\xA4 a", "euc-jp", 2},
        {"us-ascii", "<meta charset=\"us-ascii\">\nCaf\xE9", "us-ascii", 2},
        {"utf-8", "<meta charset=\"utf-8\">\n\xFF\xFE ok \xC3\n", "utf-8", 2},
        {"odd-length utf-16", "\xFF\xFE" "a\0b\0c", "utf-16", 1},
        {"windows-1251 unassigned byte", "<meta charset=\"windows-1251\">\n\xC0\n\x98", "windows-1251", 3},
    };
    // LF breaks are kept on save, so the saved file can equal the original byte for byte.
    settings().returnCaretType.setValue(2);
    // Each case runs twice, the second time with Restoring set as during session restore. The flag
    // is cleared right after opening, so it does not carry into the save or the next case.
    for (const bool restoring : {false, true}) {
        int index = 0;
        for (const Case& c : cases) {
            prompts_.clear();
            pages().Restoring = restoring;
            // The flag and index together make every file name distinct across both runs.
            CKestrovaDoc* doc = openPage(c.file, QStringLiteral("bad%1%2.html").arg(restoring).arg(index++));
            pages().Restoring = false;
            ASSERT_NE(doc, nullptr) << c.name;
            ASSERT_EQ(prompts_.messages().size(), 1) << c.name;
            EXPECT_TRUE(prompts_.messages()[0].contains(c.charset)) << c.name;
            EXPECT_TRUE(prompts_.messages()[0].contains(QStringLiteral("line %1").arg(c.line)))
                << c.name << prompts_.messages()[0].toStdString();
            // No 0x1A byte, the ASCII substitute control, may stand in the editor for an invalid
            // byte.
            EXPECT_FALSE(doc->GetEditorText().contains('\x1A')) << c.name;
            ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName())) << c.name;
            // Compared as spaced hex so that a mismatch prints readable bytes.
            EXPECT_EQ(readFile(doc->GetPathName()).toHex(' ').toStdString(), c.file.toHex(' ').toStdString())
                << c.name;
        }
    }
}

// Typing next to an invalid byte changes only what was typed.
TEST_F(PageEncoding, EditsAroundInvalidBytesKeepThem) {
    settings().returnCaretType.setValue(2);
    CKestrovaDoc* doc = openPage("<meta charset=\"shift_jis\">\nx\x81 ");
    ASSERT_NE(doc, nullptr);
    // Three UTF-8 bytes of one character are appended after the invalid lead byte and the space.
    // The save writes that character as two shift_jis bytes and keeps the invalid byte as it was
    // read.
    ViewOf(doc)->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 3UL, "\xE6\x97\xA5");
    ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName()));
    EXPECT_EQ(readFile(doc->GetPathName()), "<meta charset=\"shift_jis\">\nx\x81 \x93\xFA");
}

// The table-driven conversions of single-byte code pages give exactly what ICU
// gives followed by the line-break rewrite: every byte of every such code page,
// invalid bytes and their offsets, characters the code page lacks, malformed
// UTF-8, and line breaks next to all of these and at both ends of the text.
TEST(SingleByteCodecs, MatchTheIcuPathByteForByte) {
    // Every byte value from 0 to 255 in order, so each code page meets each of its bytes.
    QByteArray allBytes;
    for (int byte = 0; byte < 256; ++byte) allBytes += char(byte);
    // Runs of plain ASCII long enough to be copied in blocks, next to everything else.
    const QByteArray ascii = "<p>plain text</p>";
    const QByteArray byteFragments[] = {"\r", "\n", "\r\n", "a", "\x80", "\xE9", "\xFF", ascii};
    const QByteArray textFragments[] = {"\r", "\n", "\r\n", "a", "\xC3\xA9", "\xE2\x82\xAC",
                                        "\xF0\x9F\x98\x80", "\xFF", "\xE2\x82", "\xF4\x8F\xBE\x81", ascii};
    // Builds every ordered join of three fragments, so each fragment appears before and after each
    // other one and at both ends. The 8 byte fragments give 512 texts and the 11 text fragments
    // give 1331.
    const auto triples = [](const auto& fragments) {
        QList<QByteArray> texts;
        for (const QByteArray& a : fragments)
            for (const QByteArray& b : fragments)
                for (const QByteArray& c : fragments) texts << a + b + c;
        return texts;
    };
    const QList<QByteArray> byteTexts = triples(byteFragments) << allBytes + "\r\n" + allBytes;
    QList<QByteArray> textTexts = triples(textFragments);

    int tableDriven = 0;
    for (const EncodingEntry& entry : Charsets::encodingList()) {
        // of returns null for code pages without a table; only those with a table are checked and
        // counted.
        const SingleByteCodec* codec = SingleByteCodec::of(entry.codePage);
        if (!codec) continue;
        ++tableDriven;
        const std::string name = entry.charset.toStdString();
        for (const QByteArray& bytes : byteTexts) {
            ConversionReport expectedReport;
            // The reference is Charsets::toUtf8 with invalid bytes escaped, followed by the LF
            // rewrite. decodeToLf must give the same bytes, invalid count and first offset in one
            // pass.
            QByteArray expected =
                Charsets::toUtf8(entry.codePage, bytes, &expectedReport, Charsets::InvalidBytes::Escape);
            NormaliseLineBreaks(expected, "\n");
            ConversionReport report;
            ASSERT_EQ(codec->decodeToLf(bytes, &report), expected) << name << " " << bytes.toHex().constData();
            ASSERT_EQ(report.invalidBytes, expectedReport.invalidBytes) << name;
            ASSERT_EQ(report.firstInvalidOffset, expectedReport.firstInvalidOffset) << name;
        }
        const QByteArray decodedAll = codec->decodeToLf(allBytes, nullptr);
        // The whole decoded code page, joined by another character and a lone CR, is added for
        // this code page only and removed again at the end of the loop.
        textTexts.append(decodedAll + "\xE2\x82\xAC\r" + decodedAll);
        for (const QByteArray& text : textTexts) {
            // Encoding with each of the three breaks must equal normalising the breaks first and
            // then converting with Charsets::fromUtf8.
            for (const QByteArray lineBreak : {"\n", "\r\n", "\r"}) {
                QByteArray normalised = text;
                NormaliseLineBreaks(normalised, lineBreak);
                ASSERT_EQ(codec->encode(text, lineBreak), Charsets::fromUtf8(entry.codePage, normalised))
                    << name << " " << text.toHex().constData() << " " << lineBreak.toHex().constData();
            }
        }
        textTexts.removeLast();
    }
    EXPECT_GE(tableDriven, 25) << "the ISO-8859, Windows, DOS, KOI8 and Mac code pages";
    // UTF and multi-byte code pages must have no table and so take the general conversion.
    for (uint32_t multiByte : {65001u, 1200u, 932u, 50220u, 54936u})
        EXPECT_EQ(SingleByteCodec::of(multiByte), nullptr) << multiByte;
}

// Large pages go through unharmed: odd bytes and mixed breaks in 50 MB, and a
// line of several megabytes whose two-byte characters straddle every place
// where the save could cut it into pieces.
TEST_F(PageEncoding, LargePagesLoadAndSave) {
    QByteArray mixed = "<html><head><meta charset=\"windows-1252\"></head><body>\r\n";
    static const char kLine[] = "<p>\x80 caf\xE9 \0 mixed\rbreaks\n";
    // The line holds a zero byte, so its length comes from the array size minus the terminator
    // rather than from the first zero.
    const QByteArray line(kLine, sizeof(kLine) - 1);
    while (mixed.size() < 50 * 1024 * 1024) mixed += line;
    QByteArray longLine = "<meta charset=\"iso-8859-1\">";
    // 2,097,152 repeats give a 4,194,304-byte line with a single CR LF at its end.
    longLine += QByteArray("a\xE9").repeated(2 * 1024 * 1024) + "\r\n";
    const QByteArray utf8 = "\xEF\xBB\xBF<meta charset=\"utf-8\">\r\n" +
                            QByteArray("<p>caf\xC3\xA9 \xE2\x82\xAC \xFF invalid</p>\r\n").repeated(100000);
    const struct {
        const char* name;
        QByteArray page;
        int codePage;
    } cases[] = {{"mixed.html", mixed, 1252}, {"long-line.html", longLine, 28591}, {"utf-8.html", utf8, 65001}};
    settings().returnCaretType.setValue(2);
    for (const auto& c : cases) {
        CKestrovaDoc* doc = openPage(c.page, QString::fromLatin1(c.name));
        ASSERT_NE(doc, nullptr) << c.name;
        EXPECT_EQ(doc->CodePage, c.codePage) << c.name;
        ASSERT_TRUE(doc->OnSaveDocument(doc->GetPathName())) << c.name;
        QByteArray expected = c.page;
        // returnCaretType 2 saves LF, so the expected file is the original with each break made LF
        // and every other byte unchanged.
        NormaliseLineBreaks(expected, "\n");
        // EXPECT_TRUE rather than EXPECT_EQ keeps a failure from printing both multi-megabyte
        // pages.
        EXPECT_TRUE(readFile(doc->GetPathName()) == expected) << c.name;
    }
}

}  // namespace

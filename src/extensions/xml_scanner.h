#pragma once

#include <QByteArray>

// The kinds of token the scanner returns, as bits (node searches take a mask).
enum XmlNodeKind : int {
    XmlEndTag = 0,
    XmlElement = 1,
    XmlText = 2,
    XmlWhitespace = 4,
    XmlCData = 8,
    XmlProcessingInstruction = 16,
    XmlComment = 32,
    XmlDocumentType = 64,
    XmlLoneEndTag = 128,
    XmlError = 0x8000,
};

// What the scanner reports besides node kinds.
constexpr int kXmlEndOfText = -2;

struct XmlToken {
    int kind = kXmlEndOfText;
    int offset = 0;
    int length = 0;
    int nameOffset = 0;  // for start and end tags: the name the parser matches
    int nameLength = 0;
    bool emptyElement = false;  // a start tag that closes itself
    QByteArray message;         // for XmlError
};

// Scans the token that starts at `pos` of `text[0, length)`. An error token
// covers only the '<' it starts at, unless the text ends inside its markup.
XmlToken scanXmlToken(const char* text, int length, int pos);

// The name of an element as navigation compares it: from its start tag up to
// a blank, '<', '>', '=', '\', '/', '?' or '!'.
int navigationNameLength(const char* tag, int tagLength);

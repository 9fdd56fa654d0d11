#pragma once

class QsciScintillaBase;

// The studio's editor configuration: the HTML lexer with its two keyword lists,
// the colours, the line-number and fold margins and the fold markers.
void ApplyEditorStyle(QsciScintillaBase& editor, bool wrap);

// Scintilla wants colours as 0x00BBGGRR.
constexpr long ScintillaColour(unsigned rgb) {
    return static_cast<long>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

extern const char kHtmlKeywords[];
extern const char kJavaScriptKeywords[];

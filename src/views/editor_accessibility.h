#pragma once

// Makes the code editors' accessible interface the studio's own, ahead of the
// one QScintilla installs: the same editable text, caret and selection, but a
// NUL in the text reads as U+2400 SYMBOL FOR NULL, since the accessibility bus
// (D-Bus strings) cuts a text at its first NUL. Offsets count UTF-16 units, one
// for each NUL as for any other character, so they agree with the text.
// QScintilla still announces the editor's changes itself.
// Called by each editor once QScintilla's own factory is in place.
class QsciScintillaBase;
void InstallEditorAccessibility(QsciScintillaBase* editor);

#pragma once

#include <QByteArray>

// Rewrites every CR LF, lone CR and lone LF of `text` as `lineBreak`, in place.
// An empty text or an empty line break leaves the text alone.
void NormaliseLineBreaks(QByteArray& text, const QByteArray& lineBreak);

// The 1-based line of `offset` in `text`, counting CR LF, CR and LF as breaks.
qsizetype LineOfOffset(const QByteArray& text, qsizetype offset);

#pragma once

#include <QByteArray>

class CChildFrame;

// Opens a page holding `text` as the active page window; null when it fails.
CChildFrame* openPage(const QByteArray& text);

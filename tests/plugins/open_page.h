#pragma once

#include <QByteArray>

class CPageWindow;

// Opens a page holding `text` as the active page window; null when it fails.
CPageWindow* openPage(const QByteArray& text);

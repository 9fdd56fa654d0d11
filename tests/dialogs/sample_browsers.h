#pragma once

#include "core/browser_list.h"

// Firefox primary (F12), Chromium secondary (Ctrl+F12), Epiphany neither.
inline BrowserList threeBrowsers() {
    return {{"Firefox", "Chromium", "Epiphany"},
            {"/usr/bin/firefox", "/usr/bin/chromium", "/usr/bin/epiphany"}, 0, 1};
}

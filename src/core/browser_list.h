#pragma once

#include <QStringList>

// The browsers pages are previewed in, in list order. Names and applications
// run parallel; an index is -1 when no browser has that role, and a browser
// is never both primary and secondary.
struct BrowserList {
    QStringList names;
    QStringList applications;
    int primary = -1;
    int secondary = -1;

    bool operator==(const BrowserList &) const = default;
};

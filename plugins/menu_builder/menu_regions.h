// Where a menu lives in a page: its markup and its style sheet, each between
// marker comments that carry the menu's name. The begin marker of the markup
// also carries the menu itself (items and settings), so a later run loads the
// menu back from the page. Texts are the editor's UTF-8 bytes; offsets are
// byte offsets into them.
#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

#include "menu_markup.h"
#include "menu_model.h"

struct MenuRegion {
    QString name;         // as written, with character references decoded
    QByteArray rawName;   // as it stands in the markers
    qsizetype begin = 0;  // the begin marker's first byte
    qsizetype end = 0;    // just past the end marker
    QByteArray data;      // the menu as stored in the begin marker
};

// The menu as stored in a marker: JSON holding only ASCII, with '-', '<' and
// '>' escaped, so that it can never end the comment it stands in.
QByteArray encodeMenu(const Menu& menu);
// The menu from `data`; nothing when it is not a stored menu. Missing or bad
// fields take their defaults.
std::optional<Menu> decodeMenu(const QByteArray& data);

// Every complete menu markup region of `text`, in page order.
QList<MenuRegion> findMenuRegions(const QByteArray& text);
// The menu a run on this page edits: the one whose region holds `caret`, else
// the first one; nothing when the page has none that can be read.
std::optional<Menu> loadMenu(const QByteArray& text, qsizetype caret);

struct PageEdit {
    QByteArray text;
    qsizetype caret = 0;  // just after the menu's markup region
    // Where the menu or its style sheet went instead of where asked, and why;
    // empty when both went where they belong.
    QString note;
};

// `text` with `menu` written into it. The markup region of `previousName` (the
// name the menu was loaded under; else the menu's own name) is replaced in
// place, or else the markup is inserted at `caret`, moved where a menu may
// stand: inside the body, after any region, tag, comment or script the caret
// lies in. The style region is replaced, or else inserted before </head>,
// before <body> when the page has no head, or before the markup when it has
// neither. The menu's own words follow the page's lang unless `page` names one.
PageEdit writeMenu(const QByteArray& text, const Menu& menu, const QString& previousName,
                   qsizetype caret, const PageLocation& page);

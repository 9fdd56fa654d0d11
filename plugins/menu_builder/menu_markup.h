// The markup and style sheet a menu is written as. Both need nothing outside
// the page: the markup carries a small script for the buttons, and the menu
// works without it through :hover and :focus-within.
#pragma once

#include <QString>

#include "menu_model.h"

// Where the page lies, to mark the item that links to it.
struct PageLocation {
    PageLocation(QString path = {}, QString root = {}, QString lang = {})
        : pagePath(std::move(path)), siteRoot(std::move(root)), language(std::move(lang)) {}
    QString pagePath;  // the page's file path; empty for none
    QString siteRoot;  // the site's root folder, for links starting with "/"
    QString language;  // the page's lang ("de", "pt-BR"); empty: English
};

// The menu's own words in the page's language, English where it has none.
struct MenuWords {
    QString menu;     // the toggle a narrow menu folds behind
    QString submenu;  // a submenu button's label; %1 is the item's text
};
MenuWords menuWords(const QString& language);
// The lang of the page's html element; empty when it has none.
QString pageLanguage(const QByteArray& text);

// The name as it may stand in a marker comment: no '"', '<', '>' or "--";
// "Menu" when nothing is left.
QString markerName(const QString& name);
// The class the menu's rules and ids hang on: "zdm-" and the name's ASCII
// letters and digits in lower case (accents dropped), other runs made '-';
// a name with letters of other scripts adds a short hash of itself, so two
// such names never share a class.
QString menuClass(const QString& name);
// Whether `link` (as written in the menu) leads to the page itself.
bool linksToPage(const QString& link, const PageLocation& page);
// WCAG 2.2 AA: the least contrast for text, and for a focus indicator.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kFocusContrast = 3.0;

// The colour text and the focus ring get on `background` (#rrggbb): white or
// near black, whichever contrasts more; black where only black reaches 4.5:1.
QString textColourOn(const QString& background);
// The contrast ratio of two colours, from 1 to 21.
double contrastRatio(const QString& first, const QString& second);

// The <nav> element with its list and script.
QString menuMarkup(const Menu& menu, const PageLocation& page);
// The <style> element.
QString menuStyleSheet(const Menu& menu);
// A whole page showing the menu as it will be in the page, for a web view.
QString menuPreviewPage(const Menu& menu, const PageLocation& page);
// The menu drawn with what Qt's rich text understands (tables and colours,
// submenus shown open below their items), for a preview without a browser.
QString menuPlainPreview(const Menu& menu, const PageLocation& page);

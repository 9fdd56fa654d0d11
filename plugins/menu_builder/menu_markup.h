// The markup and style sheet a menu is written as. Both need nothing outside
// the page: the markup carries a small script for the buttons, and the menu
// works without it through :hover and :focus-within.
#pragma once

#include <QString>

#include "menu_model.h"

// Where the page lies, to mark the item that links to it.
struct PageLocation {
    QString pagePath;  // the page's file path; empty for none
    QString siteRoot;  // the site's root folder, for links starting with "/"
};

// The name as it may stand in a marker comment: no '"', '<', '>' or "--";
// "Menu" when nothing is left.
QString markerName(const QString& name);
// The class the menu's rules and ids hang on: "zdm-" and the name's letters
// and digits in lower case, other runs made '-'.
QString menuClass(const QString& name);
// Whether `link` (as written in the menu) leads to the page itself.
bool linksToPage(const QString& link, const PageLocation& page);
// The colour text gets on `background` (#rrggbb): white or near black,
// whichever contrasts more.
QString textColourOn(const QString& background);

// The <nav> element with its list and script.
QString menuMarkup(const Menu& menu, const PageLocation& page);
// The <style> element.
QString menuStyleSheet(const Menu& menu);
// A whole page showing the menu as it will be in the page, for a web view.
QString menuPreviewPage(const Menu& menu, const PageLocation& page);
// The menu drawn with what Qt's rich text understands (tables and colours,
// submenus shown open below their items), for a preview without a browser.
QString menuPlainPreview(const Menu& menu, const PageLocation& page);

/*
 * Turns a Menu into the HTML written into a page: a nav of nested lists with a button for each
 * submenu and the inline script, and a style element whose selectors hang on the same class, plus
 * two previews built from the same pieces. menuMarkup and menuStyleSheet each derive the class as
 * menuClass(markerName(name)), so the ids in the markup and the selectors in the rules match only
 * while both keep that derivation. MarkupWriter walks the item tree depth-first and numbers
 * submenus in document order. Text colours are not stored: each is chosen for its background from
 * WCAG relative luminance, giving white, near black or black.
 */
#include "menu_markup.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// The buttons' behaviour, as a disclosure navigation menu: a submenu opens
// and closes by its button (Enter, Space, a click or a tap) and never by focus
// alone, so Tab passes over closed submenus. Arrow keys, Home and End move
// among the items of one list; Down on the button of an open submenu enters
// it. Escape closes the submenu holding the focus and returns focus to its
// button; focus moving to another item, or a click outside the menu, closes
// it too. A menu that opens on hover also opens a submenu while the mouse is
// over its item and closes it a moment after the mouse has left; a click on
// such a submenu's button keeps it open. aria-expanded always says what shows.
const char kScript[] = R"(<script>
(function () {
  var nav = document.currentScript.parentNode;
  var toggle = nav.querySelector('.zdm-toggle');
  var onHover = nav.getAttribute('data-opening') === 'hover';
  nav.classList.add('zdm-js');
  function submenuOf(button) { return document.getElementById(button.getAttribute('aria-controls')); }
  function shown(element) { return element.getClientRects().length > 0; }
  function update() {
    nav.querySelectorAll('.zdm-sub').forEach(function (button) {
      button.setAttribute('aria-expanded', String(getComputedStyle(submenuOf(button)).display !== 'none'));
    });
    toggle.setAttribute('aria-expanded', String(nav.classList.contains('zdm-expanded')));
  }
  function close(item) {
    clearTimeout(item.zdmTimer);
    item.classList.remove('zdm-open', 'zdm-hover');
    item.querySelectorAll('.zdm-open, .zdm-hover').forEach(close);
  }
  function closeOthers(item) {
    Array.prototype.forEach.call(item.parentNode.children, function (other) { if (other !== item) close(other); });
  }
  function setOpen(item, open) {
    if (open) {
      closeOthers(item);
      item.classList.add('zdm-open');
    } else {
      close(item);
      item.zdmHeld = item.matches(':hover');  // the mouse resting on it must not reopen it
    }
    update();
  }
  function targets(list) {
    return Array.prototype.filter.call(list.querySelectorAll(':scope > li > a, :scope > li > button'), shown);
  }
  function onKey(event) {
    var target = event.target, key = event.key;
    if (key === 'Escape') {
      var item = target.closest('.zdm-open, .zdm-hover');
      nav.querySelectorAll('.zdm-hover').forEach(function (hovered) { setOpen(hovered, false); });
      if (item && nav.contains(item)) {
        setOpen(item, false);
        item.querySelector(':scope > .zdm-sub').focus();
      } else if (nav.classList.contains('zdm-expanded')) {
        nav.classList.remove('zdm-expanded');
        update();
        toggle.focus();
      }
      event.preventDefault();
      return;
    }
    var list = target.closest('ul');
    if (!list || !nav.contains(list)) return;
    var items = targets(list), at = items.indexOf(target);
    var rtl = getComputedStyle(nav).direction === 'rtl';
    var step = {ArrowDown: 1, ArrowUp: -1, ArrowRight: rtl ? -1 : 1, ArrowLeft: rtl ? 1 : -1}[key];
    var next;
    if (key === 'ArrowDown' && target.classList.contains('zdm-sub') && shown(submenuOf(target)))
      next = targets(submenuOf(target))[0];
    else if (step) next = items[at + step];
    else if (key === 'Home') next = items[0];
    else if (key === 'End') next = items[items.length - 1];
    else return;
    if (next) next.focus();
    event.preventDefault();
  }
  function onClick(event) {
    var button = event.target.closest('button');
    if (!button) return;
    if (button === toggle) {
      nav.classList.toggle('zdm-expanded');
      update();
    } else {
      setOpen(button.parentNode, !button.parentNode.classList.contains('zdm-open'));
    }
  }
  function onFocusOut(event) {
    if (!event.relatedTarget) return;  // focus left the document, or a click outside, handled below
    nav.querySelectorAll('.zdm-open').forEach(function (item) {
      if (!item.contains(event.relatedTarget)) setOpen(item, false);
    });
  }
  function onClickOutside(event) {
    if (nav.contains(event.target)) return;
    nav.querySelectorAll('.zdm-open, .zdm-hover').forEach(close);
    update();
  }
  function hoverable(item) {
    item.addEventListener('pointerenter', function (event) {
      if (event.pointerType !== 'mouse') return;
      clearTimeout(item.zdmTimer);
      if (item.zdmHeld || item.classList.contains('zdm-hover')) return;
      closeOthers(item);
      item.classList.add('zdm-hover');
      update();
    });
    item.addEventListener('pointerleave', function (event) {
      if (event.pointerType !== 'mouse') return;
      item.zdmHeld = false;
      item.zdmTimer = setTimeout(function () {
        // A submenu the keyboard has moved into stays open for it.
        if (item.querySelector(':scope > ul').contains(document.activeElement)) item.classList.add('zdm-open');
        item.classList.remove('zdm-hover');
        update();
      }, 400);
    });
  }
  nav.addEventListener('keydown', onKey);
  nav.addEventListener('click', onClick);
  nav.addEventListener('focusout', onFocusOut);
  document.addEventListener('click', onClickOutside);
  if (onHover) nav.querySelectorAll('.zdm-parent').forEach(hoverable);
  window.addEventListener('resize', update);
  update();
})();
</script>)";

// Every user text, link and target goes through this before entering markup; toHtmlEscaped also
// turns '"' into an entity, and every attribute written here is double-quoted, so a value cannot
// end its attribute.
QString escaped(const QString& text) { return text.toHtmlEscaped(); }

// WCAG relative luminance: each sRGB channel (0 to 1) is linearised, small values by a straight
// division and the rest by the 2.4 power curve, then the channels are weighted with green
// heaviest. White gives 1.0 and black 0.0.
double luminance(const QColor& colour) {
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The lighter value always goes on top, so the ratio runs from 1 to 21; white on black is (1.0 +
// 0.05) / (0.0 + 0.05) = 21.
double contrast(double first, double second) {
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Writes the items of one list; `submenus` numbers the submenus for their ids.
class MarkupWriter {
public:
    // The menu's words are looked up once from the page language and reused for every submenu
    // button label.
    MarkupWriter(const QString& menuClass, const PageLocation& page)
        : class_(menuClass), page_(page), words_(menuWords(page.language)) {}

    // `attributes` is pasted straight after "<ul", so it must be empty or start with a space;
    // item() calls back into list() for each submenu, so one writer builds the whole nested tree
    // into out_.
    void list(const QList<MenuItem>& items, const QString& attributes) {
        out_ += QStringLiteral("<ul%1>\n").arg(attributes);
        for (const MenuItem& item : items) this->item(item);
        out_ += QStringLiteral("</ul>");
    }
    QString text() const { return out_; }

private:
    // A parent is written as its label, then its submenu button, then the nested list, all direct
    // children of the li: the script finds the button with ':scope > .zdm-sub' and focusable items
    // with ':scope > li > a, :scope > li > button', and the style sheet opens submenus through
    // 'li>ul'.
    void item(const MenuItem& item) {
        const bool parent = !item.children.isEmpty();
        out_ += parent ? QStringLiteral("<li class=\"zdm-parent\">") : QStringLiteral("<li>");
        out_ += label(item);
        if (parent) {
            // Pre-increment numbers submenus from 1 depth-first across the whole menu: for class
            // zdm-main-menu the first parent's list is zdm-main-menu-sub-1 and its first nested
            // parent's is zdm-main-menu-sub-2. The button's aria-controls and the list's id come
            // from this one string, which is how the script's submenuOf finds the list.
            const QString id = QStringLiteral("%1-sub-%2").arg(class_).arg(++submenus_);
            out_ += QStringLiteral(
                        "<button type=\"button\" class=\"zdm-sub\" aria-expanded=\"false\" "
                        "aria-controls=\"%1\" aria-label=\"%2\"></button>\n")
                        .arg(id, escaped(words_.submenu.arg(item.text)));
            list(item.children, QStringLiteral(" id=\"%1\"").arg(id));
        }
        out_ += QStringLiteral("</li>\n");
    }

    QString label(const MenuItem& item) const {
        // An item without a link is a span, which the script's arrow keys and Home/End skip; only
        // its submenu button, if any, can be reached.
        if (item.link.isEmpty())
            return QStringLiteral("<span class=\"zdm-label\">%1</span>").arg(escaped(item.text));
        QString attributes = QStringLiteral(" href=\"%1\"").arg(escaped(item.link));
        if (!item.target.isEmpty()) {
            attributes += QStringLiteral(" target=\"%1\"").arg(escaped(item.target));
            // A page opened in a new context must not reach back into this one.
            if (item.target == QLatin1String("_blank")) attributes += QStringLiteral(" rel=\"noopener\"");
        }
        // The style sheet's a[aria-current=page] rules give this item the current colour and its
        // own focus outline colour.
        if (linksToPage(item.link, page_)) attributes += QStringLiteral(" aria-current=\"page\"");
        return QStringLiteral("<a%1>%2</a>").arg(attributes, escaped(item.text));
    }

    QString class_;
    // Held by reference: the PageLocation passed in must outlive the writer, as menuMarkup's
    // parameter does.
    const PageLocation& page_;
    MenuWords words_;
    QString out_;
    // Never reset, so submenu ids stay unique across every nesting level of one writer.
    int submenus_ = 0;
};

// Anything QColor accepts as a colour name, such as "red" or "#abc", comes back as #rrggbb ("#abc"
// gives "#aabbcc"); anything else gives the fallback.
QString colourOrDefault(const QString& colour, const QString& fallback) {
    return QColor::isValidColorName(colour) ? QColor(colour).name() : fallback;
}

// The page's own font stack must not be able to end the style sheet.
QString safeFont(const QString& font) {
    QString safe = font;
    // Keeps only letters, digits, spaces, commas, quotes, '_' and '-': "Arial; }</style>" becomes
    // "Arial style", so no ';', brace, '<' or '/' reaches the rules.
    safe.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 ,'\"_-]")));
    // A font reduced to nothing, or to spaces alone, falls back to sans-serif.
    return safe.trimmed().isEmpty() ? QStringLiteral("sans-serif") : safe.trimmed();
}

}  // namespace

// Strips '"', '<' and '>', collapses each run of hyphens to one, trims and collapses white space,
// then drops one trailing hyphen: "  Top -- <Nav>  " becomes "Top - Nav", and "<>" becomes "Menu".
QString markerName(const QString& name) {
    QString safe = name;
    safe.remove(QRegularExpression(QStringLiteral("[\"<>]")));
    safe.replace(QRegularExpression(QStringLiteral("-{2,}")), QStringLiteral("-"));
    safe = safe.simplified();
    if (safe.endsWith(QLatin1Char('-'))) safe.chop(1);
    return safe.isEmpty() ? QStringLiteral("Menu") : safe;
}

QString menuClass(const QString& name) {
    // Accents go (Menü: menu); letters of other scripts cannot stand in an
    // ASCII class, so a name holding any is told apart by a hash of it.
    QString slug;
    // Set only by a non-ASCII letter or digit in the NFKD form; combining accents are not letters,
    // so they vanish without setting it.
    bool otherLetters = false;
    for (const QChar c : name.normalized(QString::NormalizationForm_KD).toLower()) {
        // ASCII letters and digits stay and any other ASCII character becomes '-': "Menü Haupt"
        // decomposes to u plus a combining mark and comes out as "menu-haupt".
        if (c.unicode() < 0x80) slug += c.isLetterOrNumber() ? c : QLatin1Char('-');
        else if (c.isLetterOrNumber()) otherLetters = true;
    }
    // Runs of '-' become one and a leading or trailing one goes, so "--Top  Nav!" yields
    // "top-nav".
    slug.replace(QRegularExpression(QStringLiteral("-+")), QStringLiteral("-"));
    slug.remove(QRegularExpression(QStringLiteral("^-|-$")));
    if (otherLetters) {
        // The first 8 hex digits of the SHA-1 of the name's UTF-8, not of its normalised form;
        // toHex writes lower case, so the class never holds a capital S, which menuStyleSheet
        // relies on.
        const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
        slug += (slug.isEmpty() ? QString() : QStringLiteral("-")) + QString::fromLatin1(hash);
    }
    // A name with nothing usable, such as "!!!", gives "zdm-menu"; a name only in another script
    // gives "zdm-" and the hash alone.
    return QStringLiteral("zdm-") + (slug.isEmpty() ? QStringLiteral("menu") : slug);
}

// Resolves the link's path against the page's folder, or against siteRoot for a path starting with
// '/', and compares both after cleanPath. Page "/site/a/index.html" with link
// "../a/index.html#top" gives "/site/a/../a/index.html", cleaned to the page path, so true; only
// the URL's path is used, so query and fragment never matter.
bool linksToPage(const QString& link, const PageLocation& page) {
    const QUrl url(link);
    // Links with a scheme, fragment-only links, an empty link and a page without a path never
    // match.
    if (page.pagePath.isEmpty() || link.isEmpty() || !url.isRelative() || link.startsWith(QLatin1Char('#')))
        return false;
    const QString path = url.path();
    QString target;
    if (!path.startsWith(QLatin1Char('/')))
        target = QFileInfo(page.pagePath).path() + QLatin1Char('/') + path;
    else if (!page.siteRoot.isEmpty())
        target = page.siteRoot + path;
    else
        return false;
    return QDir::cleanPath(target) == QDir::cleanPath(page.pagePath);
}

// White wins when it contrasts at least as much as near black and reaches 4.5:1; else near black
// if it reaches 4.5:1; else the stronger of black and white. The default #1f3a5f gets white at
// about 11.5:1; for #777777 white reaches about 4.48, near black about 4.22 and black about 4.69,
// so black is chosen.
QString textColourOn(const QString& background) {
    // Near black reads softer than black; black only where it alone reaches 4.5:1.
    const double light = luminance(QColor(background));
    const double white = contrast(light, 1.0);
    const double nearBlack = contrast(light, luminance(QColor(0x11, 0x11, 0x11)));
    const double black = contrast(light, 0.0);
    if (white >= nearBlack && white >= kTextContrast) return QStringLiteral("#ffffff");
    if (nearBlack >= kTextContrast) return QStringLiteral("#111111");
    return black >= white ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
}

// Symmetric: swapping the two colours gives the same ratio.
double contrastRatio(const QString& first, const QString& second) {
    return contrast(luminance(QColor(first)), luminance(QColor(second)));
}

// Only the primary subtag counts, trimmed and lower-cased, so "pt-BR" and " PT " both find the
// "pt" row; an empty or unlisted language gets English. Each submenu string keeps %1 where
// MarkupWriter puts the item's text.
MenuWords menuWords(const QString& language) {
    static const struct {
        const char* language;
        const char* menu;
        const char* submenu;
    } kWords[] = {
        {"ar", "القائمة", "القائمة الفرعية %1"}, {"de", "Menü", "Untermenü %1"},
        {"es", "Menú", "Submenú de %1"},        {"fr", "Menu", "Sous-menu %1"},
        {"he", "תפריט", "תפריט משנה %1"},       {"it", "Menu", "Sottomenu %1"},
        {"ja", "メニュー", "%1のサブメニュー"},  {"nl", "Menu", "Submenu %1"},
        {"pl", "Menu", "Podmenu %1"},           {"pt", "Menu", "Submenu de %1"},
        {"ru", "Меню", "Подменю %1"},           {"sv", "Meny", "Undermeny %1"},
        {"zh", "菜单", "%1子菜单"},
    };
    const QString primary = language.section(QLatin1Char('-'), 0, 0).trimmed().toLower();
    for (const auto& words : kWords)
        if (primary == QLatin1String(words.language))
            return {QString::fromUtf8(words.menu), QString::fromUtf8(words.submenu)};
    return {QStringLiteral("Menu"), QStringLiteral("%1 submenu")};
}

// Reads only the first 4096 bytes; lang must follow white space inside the html tag, so a bare
// xml:lang is not taken, and quotes are optional: <HTML class=x lang='pt-BR'> gives "pt-BR".
QString pageLanguage(const QByteArray& text) {
    static const QRegularExpression html(QStringLiteral("<html\\b[^>]*?\\slang\\s*=\\s*[\"']?([A-Za-z0-9-]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return html.match(QString::fromUtf8(text.left(4096))).captured(1);
}

// data-opening tells the script whether to wire up hover, and the script sits inside the nav
// because it finds its menu as document.currentScript's parent; the toggle's aria-controls names
// the list id written just below.
QString menuMarkup(const Menu& menu, const PageLocation& page) {
    const QString name = markerName(menu.name);
    const QString cls = menuClass(name);
    MarkupWriter writer(cls, page);
    writer.list(menu.items, QStringLiteral(" class=\"zdm-list\" id=\"%1-list\"").arg(cls));
    return QStringLiteral(
               "<nav class=\"%1\" aria-label=\"%2\" data-opening=\"%3\">\n"
               "<button type=\"button\" class=\"zdm-toggle\" aria-expanded=\"false\" "
               "aria-controls=\"%1-list\">%4</button>\n")
               .arg(cls, escaped(name),
                    menu.settings.opening == SubmenuOpening::OnClick ? QStringLiteral("click")
                                                                     : QStringLiteral("hover"),
                    escaped(menuWords(page.language).menu)) +
           writer.text() + QLatin1Char('\n') + QString::fromLatin1(kScript) +
           QStringLiteral("\n</nav>");
}

// Fills one template: every capital S is first replaced by the class selector, then placeholders
// %1 to %12 are filled. Each chained arg() fills the lowest-numbered placeholders left, so the
// chain fills %1-%2, %3, %4, %5-%11 and %12 in that order; a new placeholder means renumbering
// this chain.
QString menuStyleSheet(const Menu& menu) {
    const MenuSettings& settings = menu.settings;
    const MenuSettings defaults;
    const QString normal = colourOrDefault(settings.normalColour, defaults.normalColour);
    const QString hover = colourOrDefault(settings.hoverColour, defaults.hoverColour);
    const QString current = colourOrDefault(settings.currentColour, defaults.currentColour);
    const bool horizontal = settings.orientation == MenuOrientation::Horizontal;
    // Spacing is held to 0..64 pixels: 8 gives gap:8px and padding:4px 8px, and 100 acts as 64.
    const int spacing = std::clamp(settings.spacing, 0, 64);
    QString rules = QStringLiteral(
        "<style>\n"
        "S{font-family:%1}\n"
        "S ul{list-style:none;margin:0;padding:0}\n"
        "S .zdm-list{display:%2;gap:%3px}\n"
        "S li{position:relative}\n"
        "S li li{display:flex;flex-wrap:wrap}\n"
        "S a,S button,S .zdm-label{display:inline-flex;align-items:center;box-sizing:border-box;"
        "min-width:24px;min-height:24px;padding:%4px %3px;margin:0;border:0;font:inherit;"
        "text-decoration:none;background:%5;color:%6}\n"
        "S li li>a,S li li>.zdm-label{flex:1}\n"
        "S button{cursor:pointer;justify-content:center}\n"
        "S .zdm-sub::after{content:\"\\25BE\"}\n"
        "S a:hover,S button:hover{background:%7;color:%8}\n"
        "S a[aria-current=page]{background:%9;color:%10}\n"
        "S a:focus,S button:focus{outline:3px solid %6;outline-offset:-5px}\n"
        "S a:hover:focus,S button:hover:focus{outline-color:%8}\n"
        "S a[aria-current=page]:focus{outline-color:%10}\n"
        "S li>ul{display:none;position:absolute;z-index:10;min-width:12em;%11}\n"
        "S li li>ul{inset-inline-start:100%;top:0;flex-basis:100%}\n"
        // Without the script, hover and focus open a submenu; with it, only the
        // script does.
        "S li.zdm-open>ul,S li.zdm-hover>ul,S:not(.zdm-js) li:hover>ul,"
        "S:not(.zdm-js) li:focus-within>ul{display:block}\n"
        "S .zdm-toggle{display:none}\n"
        // The colours are the menu's own, in a light or a dark page alike.
        "S{color-scheme:only light}\n"
        "@media (forced-colors:active){\n"
        "S a,S button{border:1px solid transparent}\n"
        "S a:focus,S button:focus{outline-color:Highlight}\n"
        "S li>ul{border:1px solid CanvasText;background:Canvas}\n"
        "}\n"
        "@media (max-width:%12px){\n"
        "S .zdm-list{display:block}\n"
        "S li>ul,S li li>ul{position:static;min-width:0;padding-inline-start:1em}\n"
        "S.zdm-js .zdm-toggle{display:inline-flex}\n"
        "S.zdm-js .zdm-list{display:none}\n"
        "S.zdm-js.zdm-expanded .zdm-list{display:block}\n"
        "}\n"
        // On paper the menu is a plain list of every item, without buttons.
        "@media print{\n"
        "S .zdm-toggle,S .zdm-sub{display:none!important}\n"
        "S .zdm-list,S li>ul{display:block!important;position:static;min-width:0;padding-inline-start:1em}\n"
        "S a,S .zdm-label{display:inline;padding:0;background:none!important;color:#000!important}\n"
        "}\n"
        "</style>");
    // S stands for the menu's class in the rules; nothing else in them is a capital S.
    const QString selector = QLatin1Char('.') + menuClass(markerName(menu.name));
    // Done before arg() so a capital S in a font name such as "Sans" is left alone; the selector
    // is lower case, so no S comes back in.
    rules.replace(QLatin1Char('S'), selector);
    // Horizontal menus lay top items in a flex row with submenus dropping below their item;
    // vertical ones use a grid and open submenus beside it. A negative breakpoint is written as 0.
    return rules.arg(safeFont(settings.font), horizontal ? QStringLiteral("flex") : QStringLiteral("grid"))
                      .arg(spacing)
                      .arg(spacing / 2)
                      .arg(normal, textColourOn(normal), hover, textColourOn(hover), current,
                           textColourOn(current),
                           horizontal ? QStringLiteral("inset-inline-start:0;top:100%")
                                      : QStringLiteral("inset-inline-start:100%;top:0"))
                      .arg(std::max(settings.breakpoint, 0));
}

// The preview page's own lang is always "en"; only the menu's words follow page.language.
QString menuPreviewPage(const Menu& menu, const PageLocation& page) {
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<title>%1</title>\n%2\n</head><body>\n%3\n</body></html>\n")
        .arg(markerName(menu.name).toHtmlEscaped(), menuStyleSheet(menu), menuMarkup(menu, page));
}

namespace {

// One item and, below it, its submenus' items, indented by level.
QString plainItemBlock(const MenuItem& item, const MenuSettings& settings, const PageLocation& page, int level) {
    // The item that links to the page gets the current colour, every other the normal one; hover
    // is not shown here.
    const QString background = linksToPage(item.link, page) ? settings.currentColour : settings.normalColour;
    // Indentation is 16 px per level plus the spacing, at least 2: at level 2 with spacing 8 the
    // cell gets padding-left:40px.
    QString rows = QStringLiteral("<tr><td bgcolor=\"%1\" style=\"padding-left:%2px\"><font color=\"%3\">%4%5</font></td></tr>")
                       .arg(background)
                       .arg(level * 16 + std::max(settings.spacing, 2))
                       .arg(textColourOn(background), escaped(item.text),
                            item.children.isEmpty() ? QString() : QStringLiteral(" &#9662;"));
    // Children follow as rows of the same table, depth-first, so every submenu shows open under
    // its item.
    for (const MenuItem& child : item.children) rows += plainItemBlock(child, settings, page, level + 1);
    return rows;
}

}  // namespace

// Only the normal and current colours are normalised, since only they are drawn; the settings are
// a copy, so the menu itself is untouched.
QString menuPlainPreview(const Menu& menu, const PageLocation& page) {
    MenuSettings settings = menu.settings;
    const MenuSettings defaults;
    settings.normalColour = colourOrDefault(settings.normalColour, defaults.normalColour);
    settings.currentColour = colourOrDefault(settings.currentColour, defaults.currentColour);
    const bool horizontal = settings.orientation == MenuOrientation::Horizontal;
    // Inner padding is half the spacing but at least 2: spacing 8 gives 4, spacing 1 gives 2.
    const QString cell = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"%1\">").arg(std::max(settings.spacing / 2, 2));
    QString items;
    for (const MenuItem& item : menu.items) {
        const QString block = QStringLiteral("<td valign=\"top\">") + cell + plainItemBlock(item, settings, page, 0) +
                              QStringLiteral("</table></td>");
        // Horizontal menus put each top item's table in a cell of one shared row; vertical ones
        // give each its own row.
        items += horizontal ? block : QStringLiteral("<tr>") + block + QStringLiteral("</tr>");
    }
    // The outer cellspacing uses the same 0..64 clamp as the style sheet's gap.
    return QStringLiteral("<div style=\"font-family:%1\"><table cellspacing=\"%2\">%3%4%5</table></div>")
        .arg(safeFont(settings.font))
        .arg(std::clamp(settings.spacing, 0, 64))
        .arg(horizontal ? QStringLiteral("<tr>") : QString(), items, horizontal ? QStringLiteral("</tr>") : QString());
}

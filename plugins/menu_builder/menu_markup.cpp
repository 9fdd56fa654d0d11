#include "menu_markup.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// The buttons' behaviour. Visibility itself is decided by the style sheet; the
// script only adds and removes classes and keeps aria-expanded equal to what is
// shown. Escape closes the submenu holding the focus and returns focus to its
// button; the arrow keys move through an open submenu.
const char kScript[] = R"(<script>
(function () {
  var nav = document.currentScript.parentNode;
  nav.classList.add('zdm-js');
  function submenuOf(button) { return document.getElementById(button.getAttribute('aria-controls')); }
  function shown(element) { return getComputedStyle(element).display !== 'none'; }
  function sync() {
    nav.querySelectorAll('.zdm-sub').forEach(function (button) {
      button.setAttribute('aria-expanded', String(shown(submenuOf(button))));
    });
    var toggle = nav.querySelector('.zdm-toggle');
    toggle.setAttribute('aria-expanded', String(nav.classList.contains('zdm-expanded')));
  }
  function setOpen(item, open) {
    item.classList.toggle('zdm-open', open);
    item.classList.toggle('zdm-closed', !open);
  }
  function links(list) {
    return Array.prototype.filter.call(list.querySelectorAll(':scope > li > a, :scope > li > button'), shown);
  }
  function onKey(event) {
    var item = event.target.closest('.zdm-parent');
    var list = event.target.closest('ul');
    if (event.key === 'Escape') {
      while (item && !(item.querySelector(':scope > ul').contains(event.target) || shown(item.querySelector(':scope > ul'))))
        item = item.parentNode.closest('.zdm-parent');
      if (item) {
        setOpen(item, false);
        item.querySelector(':scope > .zdm-sub').focus();
      } else if (nav.classList.contains('zdm-expanded')) {
        nav.classList.remove('zdm-expanded');
        nav.querySelector('.zdm-toggle').focus();
      }
    } else if (event.key === 'ArrowDown' && event.target.classList.contains('zdm-sub')) {
      setOpen(item, true);
      links(submenuOf(event.target))[0].focus();
    } else if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && list && list.parentNode.closest('.zdm-parent')) {
      var items = links(list), at = items.indexOf(event.target);
      var next = items[at + (event.key === 'ArrowDown' ? 1 : -1)];
      if (next) next.focus();
    } else {
      return;
    }
    event.preventDefault();
  }
  function onClick(event) {
    var button = event.target.closest('button');
    if (!button) return;
    if (button.classList.contains('zdm-toggle')) nav.classList.toggle('zdm-expanded');
    else setOpen(button.parentNode, !shown(submenuOf(button)));
  }
  function forget(event) {
    nav.querySelectorAll('.zdm-open, .zdm-closed').forEach(function (item) {
      if (!item.contains(event.relatedTarget)) item.classList.remove('zdm-open', 'zdm-closed');
    });
  }
  nav.addEventListener('keydown', onKey);
  nav.addEventListener('click', onClick);
  nav.addEventListener('focusout', forget);
  nav.addEventListener('mouseout', forget);
  ['keydown', 'click', 'focusin', 'focusout', 'mouseover', 'mouseout'].forEach(function (name) {
    nav.addEventListener(name, function () { setTimeout(sync); });
  });
  window.addEventListener('resize', sync);
  sync();
})();
</script>)";

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

double luminance(const QColor& colour) {
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(double first, double second) {
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Writes the items of one list; `submenus` numbers the submenus for their ids.
class MarkupWriter {
public:
    MarkupWriter(const QString& menuClass, const PageLocation& page) : class_(menuClass), page_(page) {}

    void list(const QList<MenuItem>& items, const QString& attributes) {
        out_ += QStringLiteral("<ul%1>\n").arg(attributes);
        for (const MenuItem& item : items) this->item(item);
        out_ += QStringLiteral("</ul>");
    }
    QString text() const { return out_; }

private:
    void item(const MenuItem& item) {
        const bool parent = !item.children.isEmpty();
        out_ += parent ? QStringLiteral("<li class=\"zdm-parent\">") : QStringLiteral("<li>");
        out_ += label(item);
        if (parent) {
            const QString id = QStringLiteral("%1-sub-%2").arg(class_).arg(++submenus_);
            out_ += QStringLiteral(
                        "<button type=\"button\" class=\"zdm-sub\" aria-expanded=\"false\" "
                        "aria-controls=\"%1\" aria-label=\"%2 submenu\"></button>\n")
                        .arg(id, escaped(item.text));
            list(item.children, QStringLiteral(" id=\"%1\"").arg(id));
        }
        out_ += QStringLiteral("</li>\n");
    }

    QString label(const MenuItem& item) const {
        if (item.link.isEmpty())
            return QStringLiteral("<span class=\"zdm-label\">%1</span>").arg(escaped(item.text));
        QString attributes = QStringLiteral(" href=\"%1\"").arg(escaped(item.link));
        if (!item.target.isEmpty()) {
            attributes += QStringLiteral(" target=\"%1\"").arg(escaped(item.target));
            // A page opened in a new context must not reach back into this one.
            if (item.target == QLatin1String("_blank")) attributes += QStringLiteral(" rel=\"noopener\"");
        }
        if (linksToPage(item.link, page_)) attributes += QStringLiteral(" aria-current=\"page\"");
        return QStringLiteral("<a%1>%2</a>").arg(attributes, escaped(item.text));
    }

    QString class_;
    const PageLocation& page_;
    QString out_;
    int submenus_ = 0;
};

QString colourOrDefault(const QString& colour, const QString& fallback) {
    return QColor::isValidColorName(colour) ? QColor(colour).name() : fallback;
}

// The page's own font stack must not be able to end the style sheet.
QString safeFont(const QString& font) {
    QString safe = font;
    safe.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 ,'\"_-]")));
    return safe.trimmed().isEmpty() ? QStringLiteral("sans-serif") : safe.trimmed();
}

}  // namespace

QString markerName(const QString& name) {
    QString safe = name;
    safe.remove(QRegularExpression(QStringLiteral("[\"<>]")));
    safe.replace(QRegularExpression(QStringLiteral("-{2,}")), QStringLiteral("-"));
    safe = safe.simplified();
    if (safe.endsWith(QLatin1Char('-'))) safe.chop(1);
    return safe.isEmpty() ? QStringLiteral("Menu") : safe;
}

QString menuClass(const QString& name) {
    QString slug = name.toLower();
    slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    slug.remove(QRegularExpression(QStringLiteral("^-|-$")));
    return QStringLiteral("zdm-") + (slug.isEmpty() ? QStringLiteral("menu") : slug);
}

bool linksToPage(const QString& link, const PageLocation& page) {
    const QUrl url(link);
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

QString textColourOn(const QString& background) {
    const double light = luminance(QColor(background));
    return contrast(light, 1.0) >= contrast(light, luminance(QColor(0x11, 0x11, 0x11)))
               ? QStringLiteral("#ffffff")
               : QStringLiteral("#111111");
}

QString menuMarkup(const Menu& menu, const PageLocation& page) {
    const QString name = markerName(menu.name);
    const QString cls = menuClass(name);
    MarkupWriter writer(cls, page);
    writer.list(menu.items, QStringLiteral(" class=\"zdm-list\" id=\"%1-list\"").arg(cls));
    return QStringLiteral(
               "<nav class=\"%1\" aria-label=\"%2\">\n"
               "<button type=\"button\" class=\"zdm-toggle\" aria-expanded=\"false\" "
               "aria-controls=\"%1-list\">Menu</button>\n")
               .arg(cls, escaped(name)) +
           writer.text() + QLatin1Char('\n') + QString::fromLatin1(kScript) +
           QStringLiteral("\n</nav>");
}

QString menuStyleSheet(const Menu& menu) {
    const MenuSettings& settings = menu.settings;
    const MenuSettings defaults;
    const QString normal = colourOrDefault(settings.normalColour, defaults.normalColour);
    const QString hover = colourOrDefault(settings.hoverColour, defaults.hoverColour);
    const QString current = colourOrDefault(settings.currentColour, defaults.currentColour);
    const bool horizontal = settings.orientation == MenuOrientation::Horizontal;
    const int spacing = std::clamp(settings.spacing, 0, 64);
    // Without the script both hover and focus open a submenu; with it, a menu
    // that opens on click leaves that to the buttons alone.
    QString cssOpens = settings.opening == SubmenuOpening::OnHover
                                 ? QStringLiteral("S li:hover:not(.zdm-closed)>ul,S li:focus-within:not(.zdm-closed)>ul")
                                 : QStringLiteral("S:not(.zdm-js) li:hover>ul,S:not(.zdm-js) li:focus-within>ul");
    QString rules = QStringLiteral(
        "<style>\n"
        "S{font-family:%1}\n"
        "S ul{list-style:none;margin:0;padding:0}\n"
        "S .zdm-list{display:%2;gap:%3px}\n"
        "S li{position:relative}\n"
        "S a,S button,S .zdm-label{display:inline-block;box-sizing:border-box;padding:%4px %3px;"
        "margin:0;border:0;font:inherit;text-decoration:none;background:%5;color:%6}\n"
        "S button{cursor:pointer}\n"
        "S .zdm-sub::after{content:\"\\25BE\"}\n"
        "S a:hover,S button:hover{background:%7;color:%8}\n"
        "S a[aria-current=page]{background:%9;color:%10}\n"
        "S a:focus,S button:focus{outline:3px solid %6;outline-offset:-5px}\n"
        "S li>ul{display:none;position:absolute;z-index:10;min-width:12em;%11}\n"
        "S li li>ul{left:100%;top:0}\n"
        "S li li a,S li li .zdm-label{display:block}\n"
        "S li.zdm-open>ul,%12{display:block}\n"
        "S .zdm-toggle{display:none}\n"
        "@media (max-width:%13px){\n"
        "S .zdm-list{display:block}\n"
        "S li>ul,S li li>ul{position:static;min-width:0;padding-left:1em}\n"
        "S.zdm-js .zdm-toggle{display:inline-block}\n"
        "S.zdm-js .zdm-list{display:none}\n"
        "S.zdm-js.zdm-expanded .zdm-list{display:block}\n"
        "}\n"
        "</style>");
    // S stands for the menu's class in the rules; nothing else in them is a capital S.
    const QString selector = QLatin1Char('.') + menuClass(markerName(menu.name));
    rules.replace(QLatin1Char('S'), selector);
    cssOpens.replace(QLatin1Char('S'), selector);
    return rules.arg(safeFont(settings.font), horizontal ? QStringLiteral("flex") : QStringLiteral("grid"))
                      .arg(spacing)
                      .arg(spacing / 2)
                      .arg(normal, textColourOn(normal), hover, textColourOn(hover), current,
                           textColourOn(current),
                           horizontal ? QStringLiteral("left:0;top:100%") : QStringLiteral("left:100%;top:0"),
                           cssOpens)
                      .arg(std::max(settings.breakpoint, 0));
}

QString menuPreviewPage(const Menu& menu, const PageLocation& page) {
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<title>%1</title>\n%2\n</head><body>\n%3\n</body></html>\n")
        .arg(markerName(menu.name).toHtmlEscaped(), menuStyleSheet(menu), menuMarkup(menu, page));
}

namespace {

// One item and, below it, its submenus' items, indented by level.
QString plainItemBlock(const MenuItem& item, const MenuSettings& settings, const PageLocation& page, int level) {
    const QString background = linksToPage(item.link, page) ? settings.currentColour : settings.normalColour;
    QString rows = QStringLiteral("<tr><td bgcolor=\"%1\" style=\"padding-left:%2px\"><font color=\"%3\">%4%5</font></td></tr>")
                       .arg(background)
                       .arg(level * 16 + std::max(settings.spacing, 2))
                       .arg(textColourOn(background), escaped(item.text),
                            item.children.isEmpty() ? QString() : QStringLiteral(" &#9662;"));
    for (const MenuItem& child : item.children) rows += plainItemBlock(child, settings, page, level + 1);
    return rows;
}

}  // namespace

QString menuPlainPreview(const Menu& menu, const PageLocation& page) {
    MenuSettings settings = menu.settings;
    const MenuSettings defaults;
    settings.normalColour = colourOrDefault(settings.normalColour, defaults.normalColour);
    settings.currentColour = colourOrDefault(settings.currentColour, defaults.currentColour);
    const bool horizontal = settings.orientation == MenuOrientation::Horizontal;
    const QString cell = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"%1\">").arg(std::max(settings.spacing / 2, 2));
    QString items;
    for (const MenuItem& item : menu.items) {
        const QString block = QStringLiteral("<td valign=\"top\">") + cell + plainItemBlock(item, settings, page, 0) +
                              QStringLiteral("</table></td>");
        items += horizontal ? block : QStringLiteral("<tr>") + block + QStringLiteral("</tr>");
    }
    return QStringLiteral("<div style=\"font-family:%1\"><table cellspacing=\"%2\">%3%4%5</table></div>")
        .arg(safeFont(settings.font))
        .arg(std::clamp(settings.spacing, 0, 64))
        .arg(horizontal ? QStringLiteral("<tr>") : QString(), items, horizontal ? QStringLiteral("</tr>") : QString());
}

/*
 * Reads and writes menus stored in a page's bytes. Each menu is a region: a begin comment carrying
 * the name and the menu as JSON, the generated markup, and an end comment repeating the name; its
 * style sheet sits in a separate style region keyed by the same name. findMenuRegions scans the
 * markers, loadMenu decodes the region under the caret, and writeMenu regenerates both pieces,
 * replacing the old regions or inserting new ones at a point moved out of tags, raw text and other
 * regions. Positions are byte offsets into UTF-8 text.
 */
#include "menu_regions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QByteArray kBegin = QByteArrayLiteral("<!-- ZDMenu begin \"");
const QByteArray kStyleBegin = QByteArrayLiteral("<!-- ZDMenu style begin \"");
const QByteArray kClose = QByteArrayLiteral(" -->");

// The end marker repeats the name exactly as it stood in the begin marker, so regions of different
// menus can follow one another without being confused.
QByteArray endMarker(const QByteArray& name) { return "<!-- ZDMenu end \"" + name + '"' + kClose; }
QByteArray styleEndMarker(const QByteArray& name) { return "<!-- ZDMenu style end \"" + name + '"' + kClose; }

// A name as a page saved in an encoding that lacks some of its characters
// holds it: those characters became numeric character references.
QString withReferencesDecoded(const QByteArray& raw) {
    // Decimal references of up to 7 digits and hex ones of up to 6; a value of 0 or above 0x10FFFF
    // is left as written. &#65; and &#x41; give the same letter, and text between references is
    // copied unchanged.
    static const QRegularExpression reference(QStringLiteral("&#(?:([0-9]{1,7})|[xX]([0-9a-fA-F]{1,6}));"));
    const QString text = QString::fromUtf8(raw);
    QString out;
    qsizetype at = 0;
    for (auto match = reference.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        bool ok = false;
        const uint code = m.capturedLength(1) ? m.captured(1).toUInt(&ok, 10) : m.captured(2).toUInt(&ok, 16);
        out += text.mid(at, m.capturedStart() - at);
        out += ok && code > 0 && code <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                                                  : m.captured();
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

// ----------------------------------------------------------- stored menu

QJsonArray itemsToJson(const QList<MenuItem>& items) {
    QJsonArray array;
    for (const MenuItem& item : items)
        array.append(QJsonObject{{QStringLiteral("text"), item.text},
                                 {QStringLiteral("link"), item.link},
                                 {QStringLiteral("target"), item.target},
                                 {QStringLiteral("items"), itemsToJson(item.children)}});
    return array;
}

// Missing keys give empty strings, a missing or non-array "items" gives no children, and an entry
// that is not an object becomes an empty item.
QList<MenuItem> itemsFromJson(const QJsonArray& array) {
    QList<MenuItem> items;
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        items.append(MenuItem{object.value(QStringLiteral("text")).toString(),
                              object.value(QStringLiteral("link")).toString(),
                              object.value(QStringLiteral("target")).toString(),
                              itemsFromJson(object.value(QStringLiteral("items")).toArray())});
    }
    return items;
}

// Every character that is not plain ASCII or could end a comment becomes a
// \uXXXX escape. Numbers are never negative, so '-' occurs only inside strings.
QByteArray asciiJson(const QString& json) {
    QByteArray out;
    for (const QChar c : json) {
        if (c.unicode() < 0x7F && c.unicode() >= 0x20 && !QStringLiteral("-<>&").contains(c))
            out += char(c.unicode());
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    }
    return out;
}

// The region starting with the begin marker at `at`, if it is complete.
std::optional<MenuRegion> regionAt(const QByteArray& text, qsizetype at) {
    // The name runs up to the next '"' and the data from there to the first " -->", trimmed; the
    // end marker is then sought with the raw name bytes from the end of the begin marker on. A
    // begin marker without its close, or without a matching end marker, gives nothing.
    const qsizetype nameStart = at + kBegin.size();
    const qsizetype nameEnd = text.indexOf('"', nameStart);
    const qsizetype markerEnd = nameEnd < 0 ? -1 : text.indexOf(kClose, nameEnd);
    if (markerEnd < 0) return std::nullopt;
    MenuRegion region;
    region.rawName = text.mid(nameStart, nameEnd - nameStart);
    region.name = withReferencesDecoded(region.rawName);
    region.data = text.mid(nameEnd + 1, markerEnd - nameEnd - 1).trimmed();
    const QByteArray end = endMarker(region.rawName);
    const qsizetype endAt = text.indexOf(end, markerEnd);
    if (endAt < 0) return std::nullopt;
    region.begin = at;
    region.end = endAt + end.size();
    return region;
}

// The [begin, end) of the style region named `name` (as it stands in the
// markers), if complete.
std::optional<std::pair<qsizetype, qsizetype>> styleRegion(const QByteArray& text, const QByteArray& name) {
    // The end marker is sought only after the begin marker; both must hold the name byte for byte.
    const qsizetype begin = text.indexOf(kStyleBegin + name + '"' + kClose);
    const QByteArray end = styleEndMarker(name);
    const qsizetype endAt = begin < 0 ? -1 : text.indexOf(end, begin);
    if (endAt < 0) return std::nullopt;
    return std::pair{begin, endAt + end.size()};
}

const MenuRegion* regionNamed(const QList<MenuRegion>& regions, const QString& name) {
    for (const MenuRegion& region : regions)
        if (region.name == name) return &region;
    return nullptr;
}

// Only positions holding '<' are tried, so `what` must start with '<'; the comparison ignores
// ASCII case over the length of `what`.
qsizetype indexOfNoCase(const QByteArray& text, const QByteArray& what, qsizetype from = 0) {
    for (qsizetype at = text.indexOf('<', from); at >= 0; at = text.indexOf('<', at + 1))
        if (qstrnicmp(text.constData() + at, what.constData(), what.size()) == 0) return at;
    return -1;
}

// Just past the '>' ending the tag that starts at `at`; -1 when none does.
qsizetype tagEnd(const QByteArray& text, qsizetype at) {
    const qsizetype end = at < 0 ? -1 : text.indexOf('>', at);
    return end < 0 ? -1 : end + 1;
}

// The start of the opening tag `<name` (followed by white space, '/' or '>').
qsizetype openingTag(const QByteArray& text, const char* name, qsizetype from = 0) {
    const QByteArray open = QByteArray("<") + name;
    for (qsizetype at = indexOfNoCase(text, open, from); at >= 0; at = indexOfNoCase(text, open, at + 1)) {
        // Text ending right after the name counts as '>', so "<body" at the very end is found,
        // while "<bodyx" never is.
        const char next = at + open.size() < text.size() ? text.at(at + open.size()) : '>';
        if (QByteArray(" \t\r\n/>").contains(next)) return at;
    }
    return -1;
}

// The stretch of the page where a menu may stand: the body's content, or the
// whole text of a fragment without html, head or body.
std::pair<qsizetype, qsizetype> bodyContent(const QByteArray& text) {
    // For a full page the stretch runs from just past the body's opening tag to the start of
    // </body; "<p>x</p>" alone, with none of these tags, gives the whole text. Without a body tag
    // it starts after the latest of </head>, the html tag and the doctype.
    const qsizetype body = tagEnd(text, openingTag(text, "body"));
    // </body is sought only after the body tag, and </html ends the stretch when no </body
    // follows.
    const qsizetype bodyClose = indexOfNoCase(text, "</body", std::max<qsizetype>(body, 0));
    const qsizetype htmlClose = indexOfNoCase(text, "</html");
    qsizetype from = body;
    if (from < 0) from = std::max({qsizetype(0), tagEnd(text, indexOfNoCase(text, "</head")),
                                   tagEnd(text, openingTag(text, "html")), tagEnd(text, indexOfNoCase(text, "<!doctype"))});
    const qsizetype to = bodyClose >= 0 ? bodyClose : htmlClose >= 0 ? htmlClose : text.size();
    // `to` is never before `from`, so the stretch may be empty but never reversed.
    return {from, std::max(from, to)};
}

// Where the construct the caret may lie inside (a tag, a comment, a script or
// similar raw text) that starts before `caret` ends, or `caret` when it lies
// in plain content.
qsizetype pastConstruct(const QByteArray& text, qsizetype caret) {
    // Walks constructs from the start of the text until one passes the caret: a comment ends after
    // "-->", a tag after its '>', and a script, style, textarea or title element after its closing
    // tag. A caret inside <a href="x"> moves just past the '>'; one inside an unterminated tag or
    // comment moves to the end of the text.
    qsizetype at = 0;
    while (at < caret) {
        const qsizetype open = text.indexOf('<', at);
        if (open < 0 || open >= caret) return caret;
        qsizetype end;
        if (text.mid(open, 4) == "<!--") {
            end = text.indexOf("-->", open + 4);
            end = end < 0 ? text.size() : end + 3;
        } else {
            end = tagEnd(text, open);
            if (end < 0) return text.size();
            for (const char* raw : {"script", "style", "textarea", "title"})
                if (openingTag(text.mid(open, end - open), raw) == 0) {
                    const qsizetype close = indexOfNoCase(text, QByteArray("</") + raw, end);
                    end = close < 0 ? text.size() : tagEnd(text, close);
                }
        }
        if (end > caret) return end;
        at = end;
    }
    return caret;
}

struct Placement {
    qsizetype at = 0;
    QString note;
};

// Where new markup goes: the caret, moved past any region, tag or raw text it
// lies inside, and into the body when it lies outside it.
Placement insertionPoint(const QByteArray& text, const QList<MenuRegion>& regions, qsizetype caret) {
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    // Regions come sorted and apart, so one pass suffices: a caret strictly inside one moves to
    // its end, and one exactly at its begin stays, putting the new menu before it.
    for (const MenuRegion& region : regions)
        if (caret > region.begin && caret < region.end) caret = region.end;
    caret = pastConstruct(text, caret);
    const auto [from, to] = bodyContent(text);
    // The note tells the user why the menu did not go at the caret; an empty note means it did.
    if (caret < from)
        return {from, QStringLiteral("The menu went at the start of the page's body: the caret lay before it, "
                                     "where a menu cannot be shown.")};
    if (caret > to)
        return {to, QStringLiteral("The menu went at the end of the page's body: the caret lay after it, "
                                   "where a menu cannot be shown.")};
    return {caret, {}};
}

qsizetype headEnd(const QByteArray& text) { return indexOfNoCase(text, "</head"); }

}  // namespace

// The name is not part of the JSON, since it lives in the markers; negative spacing and breakpoint
// are stored as 0, which keeps '-' out of numbers as asciiJson assumes.
QByteArray encodeMenu(const Menu& menu) {
    const MenuSettings& s = menu.settings;
    const QJsonObject settings{
        {QStringLiteral("orientation"),
         s.orientation == MenuOrientation::Vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal")},
        {QStringLiteral("normal"), s.normalColour},
        {QStringLiteral("hover"), s.hoverColour},
        {QStringLiteral("current"), s.currentColour},
        {QStringLiteral("font"), s.font},
        {QStringLiteral("spacing"), std::max(s.spacing, 0)},
        {QStringLiteral("opening"), s.opening == SubmenuOpening::OnClick ? QStringLiteral("click") : QStringLiteral("hover")},
        {QStringLiteral("breakpoint"), std::max(s.breakpoint, 0)}};
    const QJsonObject object{{QStringLiteral("items"), itemsToJson(menu.items)},
                             {QStringLiteral("settings"), settings}};
    return asciiJson(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

std::optional<Menu> decodeMenu(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Anything but a JSON object is refused; within it, a missing or wrongly typed setting keeps
    // its default. Colours are not checked here; the style sheet and plain preview replace invalid
    // ones when drawing.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonObject s = object.value(QStringLiteral("settings")).toObject();
    Menu menu;
    MenuSettings& settings = menu.settings;
    menu.items = itemsFromJson(object.value(QStringLiteral("items")).toArray());
    if (s.value(QStringLiteral("orientation")).toString() == QLatin1String("vertical"))
        settings.orientation = MenuOrientation::Vertical;
    if (s.value(QStringLiteral("opening")).toString() == QLatin1String("click"))
        settings.opening = SubmenuOpening::OnClick;
    settings.normalColour = s.value(QStringLiteral("normal")).toString(settings.normalColour);
    settings.hoverColour = s.value(QStringLiteral("hover")).toString(settings.hoverColour);
    settings.currentColour = s.value(QStringLiteral("current")).toString(settings.currentColour);
    settings.font = s.value(QStringLiteral("font")).toString(settings.font);
    settings.spacing = std::max(0, s.value(QStringLiteral("spacing")).toInt(settings.spacing));
    settings.breakpoint = std::max(0, s.value(QStringLiteral("breakpoint")).toInt(settings.breakpoint));
    return menu;
}

QList<MenuRegion> findMenuRegions(const QByteArray& text) {
    QList<MenuRegion> regions;
    for (qsizetype at = text.indexOf(kBegin); at >= 0; at = text.indexOf(kBegin, at + 1)) {
        if (const std::optional<MenuRegion> region = regionAt(text, at)) {
            regions.append(*region);
            // Scanning resumes at the region's end, so a begin marker inside it is not taken as a
            // second region; an incomplete marker is passed over one byte at a time.
            at = region->end - 1;
        }
    }
    return regions;
}

std::optional<Menu> loadMenu(const QByteArray& text, qsizetype caret) {
    const QList<MenuRegion> regions = findMenuRegions(text);
    if (regions.isEmpty()) return std::nullopt;
    // The region holding the caret wins, else the first; undecodable JSON gives nothing even when
    // a region was found, and the name comes from the markers with references decoded.
    const MenuRegion* chosen = &regions.first();
    for (const MenuRegion& region : regions)
        if (caret >= region.begin && caret < region.end) chosen = &region;
    std::optional<Menu> menu = decodeMenu(chosen->data);
    if (menu) menu->name = chosen->name;
    return menu;
}

PageEdit writeMenu(const QByteArray& text, const Menu& menu, const QString& previousName,
                   qsizetype caret, const PageLocation& page) {
    const QString name = markerName(menu.name);
    const QByteArray rawName = name.toUtf8();
    PageLocation located = page;
    // Without a given language, the page's own html lang picks the menu's words.
    if (located.language.isEmpty()) located.language = pageLanguage(text);
    const QByteArray markup = kBegin + rawName + "\" " + encodeMenu(menu) + kClose + '\n' +
                              menuMarkup(menu, located).toUtf8() + '\n' + endMarker(rawName);
    const QByteArray style = kStyleBegin + rawName + '"' + kClose + '\n' + menuStyleSheet(menu).toUtf8() + '\n' +
                             styleEndMarker(rawName);

    const QList<MenuRegion> regions = findMenuRegions(text);
    // A rename passes the old name, so the old region is found and replaced in place; otherwise a
    // region already bearing the new name, if any, is replaced.
    const MenuRegion* old = regionNamed(regions, previousName.isEmpty() ? name : previousName);
    // Style markers are sought with the old region's raw bytes, so a name written with character
    // references still finds its style region.
    const QByteArray oldRawName = old ? old->rawName : (previousName.isEmpty() ? name : previousName).toUtf8();
    PageEdit edit{text, 0, {}};
    QByteArray& result = edit.text;
    qsizetype markupAt = 0;
    if (old) {
        markupAt = old->begin;
        result.replace(old->begin, old->end - old->begin, markup);
    } else {
        const Placement placement = insertionPoint(text, regions, caret);
        markupAt = placement.at;
        edit.note = placement.note;
        // New markup starts a line of its own and leaves what follows on its own line.
        const bool lineStart = markupAt == 0 || text.at(markupAt - 1) == '\n';
        const bool lineEnd = markupAt == text.size() || text.at(markupAt) == '\n';
        result.insert(markupAt, (lineStart ? QByteArray() : "\n") + markup + (lineEnd ? QByteArray() : "\n"));
        markupAt += lineStart ? 0 : 1;
    }
    qsizetype markupEnd = markupAt + markup.size();

    // Sought in the edited text, so its offsets already account for the markup just written.
    if (const auto oldStyle = styleRegion(result, oldRawName)) {
        result.replace(oldStyle->first, oldStyle->second - oldStyle->first, style);
        // A style region before the markup shifts the markup's end by the change in length.
        if (oldStyle->first < markupAt) markupEnd += style.size() - (oldStyle->second - oldStyle->first);
    } else {
        // The style goes before </head, else before the body tag, but only where that lies before
        // the markup; otherwise it goes just before the markup.
        qsizetype styleAt = headEnd(result);
        if (styleAt < 0 || styleAt > markupAt) styleAt = openingTag(result, "body");
        if (styleAt < 0 || styleAt > markupAt) {
            styleAt = markupAt;
            const QString why = QStringLiteral("The page has no head: the style sheet went just before the menu.");
            edit.note = edit.note.isEmpty() ? why : edit.note + QLatin1Char(' ') + why;
        }
        result.insert(styleAt, style + '\n');
        // The inserted style and its newline, when before the markup, shift its end by their
        // length.
        if (styleAt <= markupAt) markupEnd += style.size() + 1;
    }
    // The caret lands just past the menu's end marker.
    edit.caret = markupEnd;
    return edit;
}

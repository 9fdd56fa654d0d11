#include "menu_regions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QByteArray kBegin = QByteArrayLiteral("<!-- ZDMenu begin \"");
const QByteArray kStyleBegin = QByteArrayLiteral("<!-- ZDMenu style begin \"");
const QByteArray kClose = QByteArrayLiteral(" -->");

QByteArray endMarker(const QString& name) {
    return "<!-- ZDMenu end \"" + name.toUtf8() + '"' + kClose;
}
QByteArray styleEndMarker(const QString& name) {
    return "<!-- ZDMenu style end \"" + name.toUtf8() + '"' + kClose;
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
    const qsizetype nameStart = at + kBegin.size();
    const qsizetype nameEnd = text.indexOf('"', nameStart);
    const qsizetype markerEnd = nameEnd < 0 ? -1 : text.indexOf(kClose, nameEnd);
    if (markerEnd < 0) return std::nullopt;
    MenuRegion region;
    region.name = QString::fromUtf8(text.mid(nameStart, nameEnd - nameStart));
    region.data = text.mid(nameEnd + 1, markerEnd - nameEnd - 1).trimmed();
    const QByteArray end = endMarker(region.name);
    const qsizetype endAt = text.indexOf(end, markerEnd);
    if (endAt < 0) return std::nullopt;
    region.begin = at;
    region.end = endAt + end.size();
    return region;
}

// The [begin, end) of the style region named `name`, if complete.
std::optional<std::pair<qsizetype, qsizetype>> styleRegion(const QByteArray& text, const QString& name) {
    const qsizetype begin = text.indexOf(kStyleBegin + name.toUtf8() + '"' + kClose);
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

// Where new markup goes: the caret, moved past any region it lies inside.
qsizetype insertionPoint(const QByteArray& text, const QList<MenuRegion>& regions, qsizetype caret) {
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    for (const MenuRegion& region : regions)
        if (caret > region.begin && caret < region.end) return region.end;
    return caret;
}

qsizetype headEnd(const QByteArray& text) { return text.toLower().indexOf("</head>"); }

}  // namespace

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
            at = region->end - 1;
        }
    }
    return regions;
}

std::optional<Menu> loadMenu(const QByteArray& text, qsizetype caret) {
    const QList<MenuRegion> regions = findMenuRegions(text);
    if (regions.isEmpty()) return std::nullopt;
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
    const QString oldName = previousName.isEmpty() ? name : previousName;
    const QByteArray markup = kBegin + name.toUtf8() + "\" " + encodeMenu(menu) + kClose + '\n' +
                              menuMarkup(menu, page).toUtf8() + '\n' + endMarker(name);
    const QByteArray style = kStyleBegin + name.toUtf8() + '"' + kClose + '\n' +
                             menuStyleSheet(menu).toUtf8() + '\n' + styleEndMarker(name);

    const QList<MenuRegion> regions = findMenuRegions(text);
    QByteArray result = text;
    qsizetype markupAt = 0;
    if (const MenuRegion* old = regionNamed(regions, oldName)) {
        markupAt = old->begin;
        result.replace(old->begin, old->end - old->begin, markup);
    } else {
        markupAt = insertionPoint(text, regions, caret);
        // New markup starts a line of its own and leaves what follows on its own line.
        const bool lineStart = markupAt == 0 || text.at(markupAt - 1) == '\n';
        const bool lineEnd = markupAt == text.size() || text.at(markupAt) == '\n';
        result.insert(markupAt, (lineStart ? QByteArray() : "\n") + markup + (lineEnd ? QByteArray() : "\n"));
        markupAt += lineStart ? 0 : 1;
    }
    qsizetype markupEnd = markupAt + markup.size();

    if (const auto old = styleRegion(result, oldName)) {
        result.replace(old->first, old->second - old->first, style);
        if (old->first < markupAt) markupEnd += style.size() - (old->second - old->first);
    } else {
        const qsizetype head = headEnd(result);
        const qsizetype styleAt = head >= 0 && head < markupAt ? head : markupAt;
        result.insert(styleAt, style + '\n');
        if (styleAt <= markupAt) markupEnd += style.size() + 1;
    }
    return {result, markupEnd};
}

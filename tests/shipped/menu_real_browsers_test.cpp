// Menus as Menu Builder writes them into pages, in real Chromium and Firefox
// (headless) and through the Nu HTML checker, beside Bootstrap's navbar: every
// behaviour is checked by name at three widths, and ours must pass all of them,
// so at least everything the peer passes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

#include "menu_markup.h"
#include "menu_regions.h"

namespace {

// Folder of Node packages fixed at build time; the test requires puppeteer-core, vnu-jar and
// bootstrap below it, and the browser driver gets it as "deps".
const QString kDeps = QStringLiteral(QUORVANE_NODE_MODULES);
// Name of the peer page: it is the key of the peer's column in the scores and the only page whose
// failures stay out of `ourFailures`, so it must equal the name given to the Bootstrap description
// in writeSite.
const QString kBootstrap = QStringLiteral("Bootstrap navbar");

// Builds a menu item with an empty third field; nested items come in through `children`.
MenuItem link(const QString& text, const QString& href, QList<MenuItem> children = {}) {
    return MenuItem{text, href, {}, children};
}

// Home, Products (Lamps (Desk lamps), Chairs), Contact, with links as seen from
// a page `up` folders below the root.
Menu shopMenu(SubmenuOpening opening, const QString& up = {}) {
    Menu menu;
    menu.name = QStringLiteral("Shop menu");
    menu.settings.opening = opening;
    // With `up` set to "../" the Lamps link becomes "../products/lamps.html", which resolves from
    // a page one folder below the root.
    menu.items = {link(QStringLiteral("Home"), up + QStringLiteral("index.html")),
                  link(QStringLiteral("Products"), up + QStringLiteral("products/index.html"),
                       {link(QStringLiteral("Lamps"), up + QStringLiteral("products/lamps.html"),
                             {link(QStringLiteral("Desk lamps"), up + QStringLiteral("products/desk.html"))}),
                        link(QStringLiteral("Chairs"), up + QStringLiteral("products/chairs.html"))}),
                  link(QStringLiteral("Contact"), up + QStringLiteral("contact.html"))};
    return menu;
}

// One page of the test site, with the menu it gets and how its text becomes bytes on disk.
struct TestPage {
    QString name;
    QString file;  // below the site root
    QString html;  // the page before the menu goes in, UTF-8
    Menu menu;
    // Turns the finished page into the bytes written; writeSite compares it with `&utf8` to decide
    // whether the checker needs a separate UTF-8 copy.
    QByteArray (*encode)(const QString&);
    // Passed to the browser driver as "rtl" in the page's description.
    bool rtl = false;
};

QByteArray utf8(const QString& text) { return text.toUtf8(); }
QByteArray latin1(const QString& text) { return text.toLatin1(); }

// An empty `dir` leaves out the attribute: skeleton("he", "rtl", ...) opens with `<html lang="he"
// dir="rtl">`, skeleton("en", "", ...) with `<html lang="en">`. The title goes into both <title>
// and <h1>, and the page always has a <main>, where writeSite puts the menu.
QString skeleton(const char* lang, const char* dir, const char* charset, const QString& title, const QString& body) {
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\"%2><head><meta charset=\"%3\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>%4</title>\n</head>\n<body>\n<main><h1>%4</h1><p>%5</p></main>\n</body>\n</html>\n")
        .arg(QString::fromLatin1(lang), *dir ? QStringLiteral(" dir=\"%1\"").arg(QString::fromLatin1(dir)) : QString(),
             QString::fromLatin1(charset), title, body);
}

// Five pages, one per variant: hover, click, right to left, a Latin-1 page and a page in a
// subfolder.
QList<TestPage> ourPages() {
    // Only Home, Products and Lamps get Hebrew text; Desk lamps, Chairs and Contact keep their
    // English text.
    Menu rtl = shopMenu(SubmenuOpening::OnClick);
    rtl.name = QStringLiteral("תפריט ראשי");
    rtl.items[0].text = QStringLiteral("בית");
    rtl.items[1].text = QStringLiteral("מוצרים");
    rtl.items[1].children[0].text = QStringLiteral("מנורות");
    // The new texts use ö and ü, which Latin-1 can hold, so the page survives the `latin1`
    // encoder.
    Menu latin = shopMenu(SubmenuOpening::OnHover);
    latin.name = QStringLiteral("Menü");
    latin.items[1].text = QStringLiteral("Möbel");
    latin.items[1].children[1].text = QStringLiteral("Stühle");
    // The subfolder page lies at products/lamps.html, so its menu gets links prefixed with "../".
    return {
        {QStringLiteral("ours, on hover"), QStringLiteral("index.html"),
         skeleton("en", "", "utf-8", QStringLiteral("Shop"), QStringLiteral("Lamps and chairs.")),
         shopMenu(SubmenuOpening::OnHover), &utf8},
        {QStringLiteral("ours, on click"), QStringLiteral("click.html"),
         skeleton("en", "", "utf-8", QStringLiteral("Shop"), QStringLiteral("Lamps and chairs.")),
         shopMenu(SubmenuOpening::OnClick), &utf8},
        {QStringLiteral("ours, right to left"), QStringLiteral("rtl.html"),
         skeleton("he", "rtl", "utf-8", QStringLiteral("חנות"), QStringLiteral("מנורות וכיסאות.")), rtl, &utf8, true},
        {QStringLiteral("ours, Latin-1 page"), QStringLiteral("latin1.html"),
         skeleton("de", "", "iso-8859-1", QStringLiteral("Möbel"), QStringLiteral("Lampen und Stühle.")), latin,
         &latin1},
        {QStringLiteral("ours, page in a subfolder"), QStringLiteral("products/lamps.html"),
         skeleton("en", "", "utf-8", QStringLiteral("Lamps"), QStringLiteral("Our lamps.")),
         shopMenu(SubmenuOpening::OnClick, QStringLiteral("../")), &utf8},
    };
}

// Bootstrap's own navbar with a dropdown, as its documentation builds it.
const char kBootstrapPage[] = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Shop</title>
<link rel="stylesheet" href="/deps/bootstrap/dist/css/bootstrap.min.css">
</head>
<body>
<nav class="navbar navbar-expand-md bg-body-tertiary" aria-label="Shop menu"><div class="container-fluid">
<button class="navbar-toggler" type="button" data-bs-toggle="collapse" data-bs-target="#shop-nav" aria-controls="shop-nav" aria-expanded="false" aria-label="Menu"><span class="navbar-toggler-icon"></span></button>
<div class="collapse navbar-collapse" id="shop-nav"><ul class="navbar-nav">
<li class="nav-item"><a class="nav-link active" aria-current="page" href="index.html">Home</a></li>
<li class="nav-item dropdown"><button class="nav-link dropdown-toggle" type="button" data-bs-toggle="dropdown" aria-expanded="false">Products</button>
<ul class="dropdown-menu"><li><a class="dropdown-item" href="products/lamps.html">Lamps</a></li><li><a class="dropdown-item" href="products/chairs.html">Chairs</a></li></ul></li>
<li class="nav-item"><a class="nav-link" href="contact.html">Contact</a></li>
</ul></div></div></nav>
<main><h1>Shop</h1><p>Lamps and chairs.</p></main>
<script src="/deps/bootstrap/dist/js/bootstrap.bundle.min.js"></script>
</body>
</html>
)";

// Creates the parent folder first: the path is cut at its last '/', so "root/products/lamps.html"
// makes "root/products". Returns false if the file cannot be opened, is written short, or cannot
// be flushed.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The file the HTML checker reads for a page in another encoding than UTF-8.
QString checkedFile(const QString& file) { return QStringLiteral("utf8-") + file; }

// Gives the browser driver CSS selectors for one of our menus, all built from its class `cls`.
// With cls "m" the first submenu is "#m-sub-1" and the top links are the direct a or button
// children of ".m .zdm-list > li". "outside" names an element away from the menu.
QJsonObject describe(const QString& name, const QString& file, const QString& cls, bool rtl, bool hover) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("file"), file},
            {QStringLiteral("top"), QStringLiteral(".%1 .zdm-list > li > a, .%1 .zdm-list > li > button").arg(cls)},
            {QStringLiteral("button"), QStringLiteral(".%1 .zdm-sub").arg(cls)},
            {QStringLiteral("submenu"), QStringLiteral("#%1-sub-1").arg(cls)},
            {QStringLiteral("toggle"), QStringLiteral(".%1 .zdm-toggle").arg(cls)},
            {QStringLiteral("outside"), QStringLiteral("main p")},
            {QStringLiteral("rtl"), rtl},
            {QStringLiteral("hover"), hover}};
}

// Writes every page into `root` with its menu put in by the builder, and
// returns the pages' descriptions for the browser driver.
QJsonArray writeSite(const QString& root) {
    QJsonArray pages;
    for (const TestPage& page : ourPages()) {
        const QByteArray text = page.html.toUtf8();
        // The builder works on UTF-8 text. The menu goes in at the offset of "<main>", which
        // skeleton always writes, and it gets the page's own path and the site root.
        const PageEdit edit = writeMenu(text, page.menu, {}, text.indexOf("<main>"),
                                        {root + QLatin1Char('/') + page.file, root});
        // The result is decoded and encoded again with the page's encoder, so the Latin-1 page
        // lies on disk in Latin-1.
        EXPECT_TRUE(writeFile(root + QLatin1Char('/') + page.file, page.encode(QString::fromUtf8(edit.text))))
            << page.file.toStdString();
        // The checker allows UTF-8 pages only: a page in another encoding is
        // checked as the same text in UTF-8 (the encoding is the page's own
        // choice, the markup the builder's).
        if (page.encode != &utf8) {
            QString text = QString::fromUtf8(edit.text);
            // Only the exact form `<meta charset="...">` that skeleton writes is matched; the
            // page's other markup is left as it is.
            text.replace(QRegularExpression(QStringLiteral("<meta charset=\"[^\"]*\">")),
                         QStringLiteral("<meta charset=\"utf-8\">"));
            EXPECT_TRUE(writeFile(root + QLatin1Char('/') + checkedFile(page.file), text.toUtf8()));
        }
        // The class is derived from the menu's name through markerName and menuClass, so the
        // selectors point at the class carried by the menu the builder wrote.
        QJsonObject description = describe(page.name, page.file, menuClass(markerName(page.menu.name)), page.rtl,
                                           page.menu.settings.opening == SubmenuOpening::OnHover);
        // "checked" is the file the HTML checker reads. The Bootstrap description has no such key,
        // so the lookups later fall back to "file".
        description[QStringLiteral("checked")] = page.encode == &utf8 ? page.file : checkedFile(page.file);
        pages.append(description);
    }
    // The peer page loads its stylesheet and script from /deps/, and the driver's config carries
    // the deps folder. Its description has no "rtl" or "hover" key.
    EXPECT_TRUE(writeFile(root + QStringLiteral("/bootstrap.html"), kBootstrapPage));
    pages.append(QJsonObject{{QStringLiteral("name"), kBootstrap},
                             {QStringLiteral("file"), QStringLiteral("bootstrap.html")},
                             {QStringLiteral("top"), QStringLiteral(".navbar-nav > li > .nav-link")},
                             {QStringLiteral("button"), QStringLiteral(".dropdown-toggle")},
                             {QStringLiteral("submenu"), QStringLiteral(".dropdown-menu")},
                             {QStringLiteral("toggle"), QStringLiteral(".navbar-toggler")},
                             {QStringLiteral("outside"), QStringLiteral("main p")}});
    return pages;
}

// Searches PATH and returns an empty string when the program is absent; the test treats an empty
// result as missing.
QString program(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Runs a program to its end; its standard output, and its error output in `errors`.
QByteArray run(const QString& command, const QStringList& arguments, QByteArray* errors = nullptr) {
    // waitForFinished(-1) waits without a time limit. A program that cannot start leaves both
    // outputs empty, and the callers then stop on an empty result.
    QProcess process;
    process.start(command, arguments);
    process.waitForFinished(-1);
    if (errors) *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

// check -> page -> [passed, runs]
using Scores = QMap<QString, QMap<QString, std::pair<int, int>>>;

// Pages with no runs of a check show "-"; when some runs fail the cell reads "FAIL failed/runs",
// so 4 passes in 6 runs prints "FAIL 2/6".
void printSideBySide(const Scores& scores, const QStringList& pages) {
    std::printf("%-40s", "check");
    for (const QString& page : pages) std::printf(" | %-26s", qPrintable(page));
    std::printf("\n");
    for (auto check = scores.begin(); check != scores.end(); ++check) {
        std::printf("%-40s", qPrintable(check.key()));
        for (const QString& page : pages) {
            // value() returns {0, 0} for a page that has no entry, which leads to the "-" cell.
            const auto [passed, runs] = check->value(page);
            const QString cell = runs == 0        ? QStringLiteral("-")
                                 : passed == runs ? QStringLiteral("pass")
                                                  : QStringLiteral("FAIL %1/%2").arg(runs - passed).arg(runs);
            std::printf(" | %-26s", qPrintable(cell));
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

}  // namespace

TEST(MenusInRealBrowsers, OurMenusPassEveryCheckAndEverythingTheNavbarPasses) {
    const QString node = program("node"), java = program("java");
    const QString chromium = program("chromium"), firefox = program("firefox-esr");
    // An empty path (program not on PATH) and a path that does not exist both stop the test with
    // the same message.
    for (const QString& needed : {node, java, chromium, firefox, kDeps + QStringLiteral("/puppeteer-core"),
                                  kDeps + QStringLiteral("/vnu-jar"), kDeps + QStringLiteral("/bootstrap")})
        ASSERT_FALSE(needed.isEmpty() || !QFileInfo::exists(needed)) << "missing; run scripts/setup: " << needed.toStdString();

    // The folder and everything written into it are removed when `site` goes out of scope at the
    // end of the test.
    QTemporaryDir site;
    ASSERT_TRUE(site.isValid());
    const QJsonArray pages = writeSite(site.path());
    // Each page is tested at 1280, 768 and 360 px wide in both browsers.
    const QJsonObject config{{QStringLiteral("root"), site.path()},
                             {QStringLiteral("deps"), kDeps},
                             {QStringLiteral("chromium"), chromium},
                             {QStringLiteral("firefox"), firefox},
                             {QStringLiteral("widths"), QJsonArray{1280, 768, 360}},
                             {QStringLiteral("pages"), pages}};
    const QString configPath = site.filePath(QStringLiteral("config.json"));
    ASSERT_TRUE(writeFile(configPath, QJsonDocument(config).toJson()));

    QByteArray driverErrors;
    // The driver prints a JSON array with one object per check run, carrying page, check, browser,
    // width, passed and detail.
    const QJsonArray results =
        QJsonDocument::fromJson(run(node, {QStringLiteral(QUORVANE_BROWSER_DRIVER), configPath}, &driverErrors)).array();
    // Output that is not JSON parses to an empty array, so this assertion also catches a driver
    // that crashed, and it shows what the driver wrote to its error output.
    ASSERT_FALSE(results.isEmpty()) << driverErrors.toStdString();

    Scores scores;
    QStringList names;
    for (const QJsonValue& page : pages) names << page[QStringLiteral("name")].toString();
    QStringList ourFailures;
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        const QString page = result[QStringLiteral("page")].toString();
        // operator[] creates a {0, 0} entry the first time a check and page meet, and the binding
        // counts into the map itself.
        auto& [passed, runs] = scores[result[QStringLiteral("check")].toString()][page];
        ++runs;
        passed += result[QStringLiteral("passed")].toBool() ? 1 : 0;
        // Failures on the peer page appear only in the table; a failure on any of our pages fails
        // the test through `ourFailures`.
        if (page != kBootstrap && !result[QStringLiteral("passed")].toBool())
            ourFailures << QStringLiteral("%1 | %2 | %3 px | %4: %5")
                               .arg(page, result[QStringLiteral("browser")].toString())
                               .arg(result[QStringLiteral("width")].toInt())
                               .arg(result[QStringLiteral("check")].toString(), result[QStringLiteral("detail")].toString());
    }

    // The Nu HTML checker reads every page as it lies on disk, encoding included.
    QStringList files;
    for (const QJsonValue& page : pages)
        files << site.filePath(page[QStringLiteral("checked")].toString(page[QStringLiteral("file")].toString()));
    QByteArray report;
    // The checker is given every page at once, and its JSON report is read from the error output,
    // which is where the code collects it.
    run(java, QStringList{QStringLiteral("-jar"), kDeps + QStringLiteral("/vnu-jar/build/dist/vnu.jar"),
                          QStringLiteral("--errors-only"), QStringLiteral("--format"), QStringLiteral("json")} + files,
        &report);
    const QJsonArray messages = QJsonDocument::fromJson(report)[QStringLiteral("messages")].toArray();
    // If the report is not JSON, `messages` is empty too; this assertion stops the test and shows
    // the raw report.
    ASSERT_FALSE(QJsonDocument::fromJson(report).isNull()) << report.toStdString();
    for (const QJsonValue& page : pages) {
        const QString file =
            QLatin1Char('/') + page[QStringLiteral("checked")].toString(page[QStringLiteral("file")].toString());
        int errors = 0;
        for (const QJsonValue& message : messages)
            if (message[QStringLiteral("url")].toString().endsWith(file)) {
                ++errors;
                if (page[QStringLiteral("name")].toString() != kBootstrap)
                    ourFailures << QStringLiteral("%1 | Nu HTML checker: %2")
                                       .arg(page[QStringLiteral("name")].toString(),
                                            message[QStringLiteral("message")].toString());
            }
        // Each page gets one run of this check, and it passes only when no message names its file.
        scores[QStringLiteral("Nu HTML checker: no error")][page[QStringLiteral("name")].toString()] = {errors == 0, 1};
    }

    printSideBySide(scores, names);
    EXPECT_TRUE(ourFailures.isEmpty()) << ourFailures.join(QLatin1Char('\n')).toStdString();
    // Compares us with the peer only on checks the navbar passed on every run. A check the peer
    // never ran (peerRuns 0), such as one only our menus get, is skipped here and is covered by
    // `ourFailures` alone.
    for (auto check = scores.begin(); check != scores.end(); ++check) {
        const auto [peerPassed, peerRuns] = check->value(kBootstrap);
        if (peerRuns == 0 || peerPassed < peerRuns) continue;
        for (const QString& page : names) {
            if (page == kBootstrap) continue;
            EXPECT_EQ(check->value(page).first, check->value(page).second)
                << page.toStdString() << " fails " << check.key().toStdString() << ", which the navbar passes";
        }
    }
}

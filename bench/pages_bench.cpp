// A 20 MB ISO-8859-1 page (CR LF breaks, a charset declaration) as a user pays
// for it: opened into the studio's code editor and saved from it, against
// `iconv` converting the same file to UTF-8 and back. The studio's save always
// flushes the file to disk, so iconv's way back is timed both without and with
// an fsync of its output. Runs are interleaved; the minimum and median of each
// are printed with their ratios. Then link rewriting of pages with 5,000 and
// 50,000 links, its output checked before it is timed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "document/link_rewriter.h"
#include "views/child_frame.h"
#include "views/doc_template.h"
#include "run_times.h"

namespace {

// An odd count of runs, so the median is a single middle run.
constexpr int kRuns = 7;

// Set by main to the temporary home before anything calls workFile.
QTemporaryDir* workFolder = nullptr;

QString workFile(const char* name) { return workFolder->filePath(QString::fromLatin1(name)); }

// An unreadable file yields an empty array, so a comparison against the page fails rather than
// erroring.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QSaveFile writes to a temporary file and commit moves it into place; any failed step returns
// false.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Lines are appended until the page reaches at least `size`, so it overshoots by less than one
// line; reserving `size + line.size()` covers that overshoot. The line holds bytes above 0x7F, so
// converting to UTF-8 changes the length.
QByteArray latin1Page(qsizetype size) {
    QByteArray page =
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=iso-8859-1\">\r\n</head>\r\n<body>\r\n";
    const QByteArray line =
        "<p class=\"x\">Caf\xE9 cr\xE8me br\xFBl\xE9\x65 \xE0 la fa\xE7on de Z\xFCrich, "
        "<a href=\"menu/page.html\">la suite</a> \xA9 2024</p>\r\n";
    page.reserve(size + line.size());
    while (page.size() < size) page += line;
    return page + "</body>\r\n</html>\r\n";
}

// iconv reads the input path and its standard output goes to `out`; the wait has no limit, and
// success needs a normal exit with code 0.
bool runIconv(const char* from, const char* to, const QString& in, const QString& out) {
    QProcess iconv;
    iconv.setStandardOutputFile(out);
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QString::fromLatin1(from),
                                          QStringLiteral("-t"), QString::fromLatin1(to), in});
    return iconv.waitForFinished(-1) && iconv.exitStatus() == QProcess::NormalExit && iconv.exitCode() == 0;
}

// Opening read-only is enough to fsync the file's data; the descriptor is closed whether or not
// fsync succeeded.
bool fsyncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced;
}

void printTimes(const char* what, const RunTimes& times) {
    std::printf("  %-44s wall min %7.1f median %7.1f   cpu min %7.1f median %7.1f ms\n", what, times.min(),
                times.median(), RunTimes::min(times.cpu), RunTimes::median(times.cpu));
}

// Each figure is studio over iconv, so above 1 means the studio took longer.
void printRatio(const char* what, const RunTimes& ours, const RunTimes& peer) {
    std::printf("  %-44s wall min %5.2f median %5.2f   cpu min %5.2f median %5.2f\n", what, ours.min() / peer.min(),
                ours.median() / peer.median(), RunTimes::min(ours.cpu) / RunTimes::min(peer.cpu),
                RunTimes::median(ours.cpu) / RunTimes::median(peer.cpu));
}

// Adds run i of `a` to run i of `b`, so the median of the sums is taken, not the sum of the
// medians; both series need the same number of runs, here kRuns each.
RunTimes sum(const RunTimes& a, const RunTimes& b) {
    RunTimes total;
    for (size_t i = 0; i < a.runs.size(); ++i) {
        total.runs.push_back(a.runs[i] + b.runs[i]);
        total.cpu.push_back(a.cpu[i] + b.cpu[i]);
    }
    return total;
}

// Opens the page in the studio, lets the window paint, saves it elsewhere and
// closes it; false when anything differs from what a user would get.
struct StudioRun {
    CZDKMultiDocTemplate& pages;
    CKestrovaDoc* doc = nullptr;

    // processEvents lets the window paint before the timing ends; a page that opens already
    // modified counts as a failure.
    bool load(const QString& path) {
        doc = pages.OpenDocumentFile(path);
        QApplication::processEvents();
        return doc && !doc->IsModified();
    }
    bool save(const QString& path) { return doc->OnSaveDocument(path); }
    // Closing the active page window and processing events finishes the close before the next run
    // opens the page again.
    void close() {
        if (CChildFrame* window = pages.ActivePageWindow()) window->close();
        QApplication::processEvents();
    }
};

int comparePageLoadAndSave(CZDKMultiDocTemplate& pages) {
    const QString source = workFile("page.html");
    const QString saved = workFile("saved.html");
    const QString utf8 = workFile("iconv-utf8.html");
    const QString back = workFile("iconv-back.html");
    const QByteArray page = latin1Page(20 * 1024 * 1024);
    if (!writeAll(source, page)) return std::fprintf(stderr, "cannot write the page\n"), 1;

    RunTimes load, save, there, backNoSync, backSync;
    bool ok = true;
    StudioRun studio{pages};
    for (int run = 0; run < kRuns; ++run) {
        // Alternate who goes first, so neither always finds the caches warm.
        const auto ours = [&] {
            ok = load.time([&] { return studio.load(source); }) && ok;
            ok = save.time([&] { return studio.save(saved); }) && ok;
            studio.close();
            // The save must reproduce the original bytes exactly, Latin-1 encoding and CR LF
            // breaks included.
            ok = ok && readAll(saved) == page;
        };
        const auto peer = [&] {
            ok = there.time([&] { return runIconv("ISO-8859-1", "UTF-8", source, utf8); }) && ok;
            ok = backNoSync.time([&] { return runIconv("UTF-8", "ISO-8859-1", utf8, back); }) && ok;
            // The conversion and the fsync are timed together as one run.
            ok = backSync.time([&] { return runIconv("UTF-8", "ISO-8859-1", utf8, back) && fsyncFile(back); }) && ok;
            ok = ok && readAll(back) == page;
        };
        // Even runs put the studio first and odd runs put iconv first, so over 7 runs the studio
        // goes first 4 times.
        if (run % 2 == 0) {
            ours();
            peer();
        } else {
            peer();
            ours();
        }
    }
    // One failure in any run discards all the timings.
    if (!ok) return std::fprintf(stderr, "page load and save: a run failed or a saved page differs\n"), 1;

    std::printf("Page load and save, %.1f MB ISO-8859-1 CR LF, %d interleaved runs:\n", page.size() / 1e6,
                kRuns);
    printTimes("studio: open into the editor", load);
    printTimes("studio: save from the editor (with fsync)", save);
    printTimes("iconv to UTF-8", there);
    printTimes("iconv back (no fsync)", backNoSync);
    printTimes("iconv back + fsync", backSync);
    std::printf("Ratios (studio / iconv):\n");
    printRatio("load / iconv to UTF-8", load, there);
    printRatio("save / iconv back (no fsync)", save, backNoSync);
    printRatio("save / iconv back + fsync", save, backSync);
    printRatio("load+save / iconv both ways (no fsync)", sum(load, save), sum(there, backNoSync));
    printRatio("load+save / iconv both ways + fsync", sum(load, save), sum(there, backSync));
    return 0;
}

// Makes links/2 paragraphs, each with one href and one img src, plus the style's url; for example,
// 50 gives 25 paragraphs. `prefix` goes before the url and each href, and `climb` before each img
// src.
QByteArray pageWithLinks(int links, const QByteArray& prefix = {}, const QByteArray& climb = "../") {
    QByteArray page = "<html><head><style>p { background: url(" + prefix +
                      "img/bg.png) }</style></head><body>\n";
    for (int i = 0; i < links / 2; ++i)
        page += "<p><a href=\"" + prefix + "pages/page" + QByteArray::number(i) + ".html\"><img src=\"" + climb +
                "img/i" + QByteArray::number(i) + ".gif\" alt=\"\"></a></p>\n";
    return page + "</body></html>\n";
}

// Every link moved under "../site/": those that climbed out of the page's
// folder now climb one level less.
bool rewritingIsRight() {
    // The expected text comes from the same generator with "../site/" before the url and the hrefs
    // and the img sources still starting with "../".
    QByteArray text = pageWithLinks(50);
    RewriteLinks(text, "../site/");
    const QByteArray expected = pageWithLinks(50, "../site/", "../");
    if (text == expected) return true;
    std::fprintf(stderr, "link rewriting gave:\n%s\nexpected:\n%s\n", text.constData(), expected.constData());
    return false;
}

// The page is copied afresh on every iteration so each rewrite starts from the original text; the
// copy is inside the timed loop.
void BM_RewriteLinks(benchmark::State& state) {
    const QByteArray page = pageWithLinks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QByteArray text = page;
        RewriteLinks(text, "../site/");
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_RewriteLinks)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The temporary folder stands in for HOME and the XDG folders before the studio starts, so its
    // settings and data begin empty and are removed at exit.
    QTemporaryDir home;
    workFolder = &home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(variable, home.path().toUtf8());
    // An offscreen platform is used only when none is set, so a display named in the environment
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    CKestrovaApp studio;
    if (!studio.InitInstance()) return std::fprintf(stderr, "the studio did not start\n"), 1;
    studio.settings().returnCaretType.setValue(0);  // CR LF, as the page has
    // The result is held rather than returned, so the rewriting check and the benchmarks still run
    // after a failed comparison.
    const int pagesResult = comparePageLoadAndSave(*studio.docTemplate());

    // Wrong rewriting output ends the program before anything is timed.
    if (!rewritingIsRight()) return 1;
    // Initialize takes the benchmark library's own flags from the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return pagesResult;
}

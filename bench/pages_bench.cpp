// Page load and save of a 20 MB ISO-8859-1 page (CR LF breaks, a charset
// declaration) against `iconv` converting the same file there and back, and link
// rewriting of pages with 5,000 and 50,000 links. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "document/line_breaks.h"
#include "document/link_rewriter.h"
#include "document/page_encoding.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"

namespace {

QTemporaryDir* workFolder = nullptr;

QString workFile(const char* name) { return workFolder->filePath(QString::fromLatin1(name)); }

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void makeLatin1Page(const QString& path, qsizetype size) {
    QByteArray page =
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=iso-8859-1\">\r\n</head>\r\n<body>\r\n";
    const QByteArray line =
        "<p class=\"x\">Caf\xE9 cr\xE8me br\xFBl\xE9\x65 \xE0 la fa\xE7on de Z\xFCrich, "
        "<a href=\"menu/page.html\">la suite</a> \xA9 2024</p>\r\n";
    page.reserve(size + line.size());
    while (page.size() < size) page += line;
    page += "</body>\r\n</html>\r\n";
    writeAll(path, page);
}

QByteArray pageWithLinks(int links) {
    QByteArray page = "<html><head><style>p { background: url(img/bg.png) }</style></head><body>\n";
    for (int i = 0; i < links / 2; ++i)
        page += "<p><a href=\"pages/page" + QByteArray::number(i) + ".html\"><img src=\"../img/i" +
                QByteArray::number(i) + ".gif\" alt=\"\"></a></p>\n";
    return page + "</body></html>\n";
}

// The studio's default settings: no detection, Latin-1 when the page names no charset.
const EncodingDefaults kDefaults{false, QStringLiteral("iso-8859-1")};

void BM_PageLoadAndSave(benchmark::State& state) {
    const QString source = workFile("page.html");
    const QString saved = workFile("saved.html");
    for (auto _ : state) {
        DecodedPage page = DecodePage(readAll(source), kDefaults);
        NormaliseLineBreaks(page.text, "\r\n");
        int codePage = page.codePage;
        writeAll(saved, EncodePage(page.text, codePage, page.mark, page.text, kDefaults));
    }
    if (readAll(saved) != readAll(source)) state.SkipWithError("the saved page differs");
}

void runIconv(const QString& from, const QString& to, const QString& in, const QString& out) {
    QProcess iconv;
    iconv.setStandardOutputFile(out);
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), from, QStringLiteral("-t"), to, in});
    iconv.waitForFinished(-1);
}

void BM_IconvThereAndBack(benchmark::State& state) {
    const QString source = workFile("page.html");
    const QString utf8 = workFile("iconv-utf8.html");
    const QString back = workFile("iconv-back.html");
    for (auto _ : state) {
        runIconv(QStringLiteral("ISO-8859-1"), QStringLiteral("UTF-8"), source, utf8);
        runIconv(QStringLiteral("UTF-8"), QStringLiteral("ISO-8859-1"), utf8, back);
    }
    if (readAll(back) != readAll(source)) state.SkipWithError("iconv did not round-trip");
}

void BM_RewriteLinks(benchmark::State& state) {
    const QByteArray page = pageWithLinks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QByteArray text = page;
        RewriteLinks(text, "../site/");
        benchmark::DoNotOptimize(text.data());
    }
}

BENCHMARK(BM_PageLoadAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IconvThereAndBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RewriteLinks)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's real time per iteration for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void printRatio(const RecordingReporter& reporter, const char* what, const std::string& a,
                const std::string& b) {
    const auto first = reporter.times.find(a);
    const auto second = reporter.times.find(b);
    if (first == reporter.times.end() || second == reporter.times.end() || second->second <= 0) return;
    std::printf("%s: %.2f\n", what, first->second / second->second);
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    workFolder = &home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        qputenv(variable, home.path().toUtf8());
    QCoreApplication qapp(argc, argv);
    RegistryHive::resetInstance(Environment::registryFilePath());
    makeLatin1Page(workFile("page.html"), 20 * 1024 * 1024);

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "page load+save / iconv there and back", "BM_PageLoadAndSave/iterations:3/real_time",
               "BM_IconvThereAndBack/iterations:3/real_time");
    printRatio(reporter, "rewriting 50,000 links / 5,000 links", "BM_RewriteLinks/50000/real_time",
               "BM_RewriteLinks/5000/real_time");
    return 0;
}

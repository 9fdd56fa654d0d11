// Parsing a generated 20 MB document: CXmlReader against pugixml, with the
// ratio of their mean times printed at the end.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "extensions/xml_reader.h"

namespace {

// Manifest-like records with attributes, entities, comments, CDATA and nesting.
const QByteArray& document() {
    static const QByteArray text = [] {
        std::mt19937 random(20);
        QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<catalogue>\n";
        for (int i = 0; out.size() < 20 * 1024 * 1024; ++i) {
            const QByteArray n = QByteArray::number(i);
            out += "  <extension name=\"Menu " + n + "\" version=\"1." + QByteArray::number(random() % 100) +
                   "\" kestrova=\"true\">\n"
                   "    <!-- record " + n + " -->\n"
                   "    <description>Builds menus &amp; style sheets for page " + n +
                   " &lt;nav&gt;</description>\n"
                   "    <files>\n";
            for (unsigned f = 0; f < 1 + random() % 4; ++f)
                out += "      <file source=\"bin\\menu" + QByteArray::number(f) +
                       ".so\" destination=\"$app/Plugins/Menu" + n + "\" />\n";
            out += "    </files>\n    <notes><![CDATA[a < b && c > d]]></notes>\n  </extension>\n";
        }
        return out + "</catalogue>\n";
    }();
    return text;
}

void CXmlReaderParse(benchmark::State& state) {
    const QByteArray& text = document();
    CXmlReader reader;
    for (auto _ : state) benchmark::DoNotOptimize(reader.SetText(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(CXmlReaderParse)->Unit(benchmark::kMillisecond);

void PugixmlParse(benchmark::State& state) {
    const QByteArray& text = document();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(text.constData(), size_t(text.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(PugixmlParse)->Unit(benchmark::kMillisecond);

// Keeps the mean time of each run to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.iterations > 0) means[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> means;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.means["CXmlReaderParse"];
    const double peer = reporter.means["PugixmlParse"];
    if (ours > 0 && peer > 0)
        std::printf("XML parse of %.1f MB: CXmlReader / pugixml time ratio %.2f\n",
                    double(document().size()) / 1e6, ours / peer);
    return 0;
}

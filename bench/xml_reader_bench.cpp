// Reading a generated 21 MB catalogue with CXmlReader against pugixml doing the
// same work: parse, then every attribute value and every text of every record
// taken out decoded. Both sides sum what they read, and the sums must agree.
// Runs are interleaved; the minimum and median of each and their ratio are
// printed at the end.
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "extensions/xml_reader.h"
#include "run_times.h"

namespace {

// An odd count: pugixml goes first in the four odd runs (1, 3, 5, 7) and CXmlReader first in the
// five even ones.
constexpr int kRuns = 9;

// Manifest-like records with attributes, entities, comments, CDATA and nesting.
QByteArray catalogue() {
    // The fixed seed makes every build of the catalogue the same, so both readers always see
    // identical text.
    std::mt19937 random(20);
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<catalogue>\n";
    // The size is checked only between records, so the text ends a little past 21,000,000 bytes.
    // The record count follows from the random file counts.
    for (int i = 0; out.size() < 21 * 1000 * 1000; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The version is "1." followed by 0 to 99.
        out += "  <extension name=\"Menu " + n + "\" version=\"1." + QByteArray::number(random() % 100) +
               "\" kestrova=\"true\">\n"
               "    <!-- record " + n + " -->\n"
               "    <description>Builds menus &amp; style sheets for page " + n +
               " &lt;nav&gt;</description>\n"
               "    <files>\n";
        // The bound draws a fresh random number on each test, but f = 0 always passes and f = 4
        // never does, so each record has one to four file elements.
        for (unsigned f = 0; f < 1 + random() % 4; ++f)
            out += "      <file source=\"bin\\menu" + QByteArray::number(f) + ".so\" destination=\"$app/Plugins/Menu" +
                   n + "\" />\n";
        // The CDATA keeps its < and && raw, so both readers must return it as text rather than as
        // markup.
        out += "    </files>\n    <notes><![CDATA[a < b && c > d]]></notes>\n  </extension>\n";
    }
    return out + "</catalogue>\n";
}

// What a reader took out: enough to tell two readers apart.
struct Tally {
    quint64 values = 0;
    quint64 bytes = 0;
    quint64 mix = 0;

    void add(const char* value, size_t size) {
        ++values;
        bytes += size;
        // Order matters: each value multiplies the running mix by 31 and then adds its first byte
        // times 7 plus its last byte, or 1 when it is empty. For "ab" that adds 97*7 + 98 = 777.
        // Overflow wraps modulo 2^64.
        mix = mix * 31 + (size ? quint64(uchar(value[0])) * 7 + uchar(value[size - 1]) : 1);
    }
    void add(const QByteArray& value) { add(value.constData(), size_t(value.size())); }
    // The defaulted comparison compares values, bytes and mix, so the two readers must agree on
    // count, length and order.
    bool operator==(const Tally&) const = default;
};

Tally readWithCXmlReader(const QByteArray& text) {
    Tally tally;
    CXmlReader reader;
    reader.SetText(text);
    // A missing root yields an all-zero tally, which main rejects through its values == 0 check.
    if (!reader.FindSibling("catalogue")) return {};
    // Each EnterChild is paired with a LeaveToParent, so the next FindChild searches from the
    // enclosing element again.
    while (reader.FindChild("extension")) {
        reader.EnterChild();
        for (const char* name : {"name", "version", "kestrova"}) tally.add(reader.GetAttribute(name));
        // A missing element adds nothing here, while the pugixml side adds an empty value, so such
        // a catalogue would make the tallies disagree.
        if (reader.FindChild("description")) tally.add(reader.GetChildText());
        if (reader.FindChild("files")) {
            reader.EnterChild();
            while (reader.FindChild("file")) {
                reader.EnterChild();
                for (const char* name : {"source", "destination"}) tally.add(reader.GetAttribute(name));
                reader.LeaveToParent();
            }
            reader.LeaveToParent();
        }
        if (reader.FindChild("notes")) tally.add(reader.GetChildText());
        reader.LeaveToParent();
    }
    return tally;
}

// Missing attributes and elements come back from pugixml as empty strings. Each still counts as a
// value and adds 1 to the mix.
void add(Tally& tally, const char* value) { tally.add(value, std::strlen(value)); }

Tally readWithPugixml(const QByteArray& text) {
    Tally tally;
    pugi::xml_document doc;
    // Parsing with the default options is inside the timed work, as it is for CXmlReader.
    if (!doc.load_buffer(text.constData(), size_t(text.size()))) return {};
    for (const pugi::xml_node extension : doc.child("catalogue").children("extension")) {
        for (const char* name : {"name", "version", "kestrova"}) add(tally, extension.attribute(name).value());
        add(tally, extension.child("description").child_value());
        for (const pugi::xml_node file : extension.child("files").children("file"))
            for (const char* name : {"source", "destination"}) add(tally, file.attribute(name).value());
        add(tally, extension.child("notes").child_value());
    }
    return tally;
}

}  // namespace

int main() {
    // The catalogue is built once, outside every timed call.
    const QByteArray text = catalogue();
    RunTimes ours, peer;
    Tally ourTally, peerTally;
    for (int run = 0; run < kRuns; ++run) {
        // Alternate who goes first, so neither always finds the caches warm.
        if (run % 2) peerTally = peer.time([&] { return readWithPugixml(text); });
        // On odd runs pugixml has just run; on even runs it runs right after this.
        ourTally = ours.time([&] { return readWithCXmlReader(text); });
        if (run % 2 == 0) peerTally = peer.time([&] { return readWithPugixml(text); });
        // Every run is checked, not just the last. Two empty tallies would compare equal, so zero
        // values also counts as failure.
        if (!(ourTally == peerTally) || ourTally.values == 0) {
            std::fprintf(stderr, "XML: the readers disagree: %llu values, %llu bytes against %llu, %llu\n",
                         ourTally.values, ourTally.bytes, peerTally.values, peerTally.bytes);
            return 1;
        }
    }
    // Megabytes here are 1e6 bytes.
    std::printf("XML reading, %.1f MB, every attribute and text decoded (%llu values), %d interleaved runs:\n",
                double(text.size()) / 1e6, ourTally.values, kRuns);
    std::printf("  CXmlReader  wall min %7.1f median %7.1f   cpu min %7.1f median %7.1f ms\n", ours.min(),
                ours.median(), RunTimes::min(ours.cpu), RunTimes::median(ours.cpu));
    std::printf("  pugixml     wall min %7.1f median %7.1f   cpu min %7.1f median %7.1f ms\n", peer.min(),
                peer.median(), RunTimes::min(peer.cpu), RunTimes::median(peer.cpu));
    // A ratio above 1 means CXmlReader took longer than pugixml.
    std::printf("  ratio       wall min %7.2f median %7.2f   cpu min %7.2f median %7.2f\n", ours.min() / peer.min(),
                ours.median() / peer.median(), RunTimes::min(ours.cpu) / RunTimes::min(peer.cpu),
                RunTimes::median(ours.cpu) / RunTimes::median(peer.cpu));
    return 0;
}

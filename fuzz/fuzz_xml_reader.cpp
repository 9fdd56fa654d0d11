// Parses any bytes as a manifest would be, then walks the whole element tree
// reading attributes and texts as the installer does.
#include <cstddef>
#include <cstdint>

#include "extensions/xml_reader.h"
#include "extensions/xml_text.h"

namespace {

// Shared cap on reader moves for one input: reset to 5000 before the walk and spent by every
// FindSibling and FindChild attempt at any depth, so a wide or looping tree still ends.
int budget = 0;

void walk(CXmlReader& reader, int depth) {
    reader.GetAttribute("name");
    reader.GetAttribute("source");
    reader.GetText(reader.currentElement());
    while (budget-- > 0 && reader.FindChild()) {
        reader.GetChildText();
        // Nesting stops at 64 levels to bound recursion; a failed LeaveToParent traps, so a reader
        // that loses its place shows up as a crash.
        if (depth < 64 && reader.EnterChild()) {
            walk(reader, depth + 1);
            if (!reader.LeaveToParent()) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CXmlReader reader(XmlChars::utf8ToAnsi(bytes));
    reader.GetStatusText();
    budget = 5000;
    while (budget-- > 0 && reader.FindSibling()) walk(reader, 0);

    // The same reader is then reused on the raw bytes, without the conversion.
    reader.SetText(bytes);
    if (reader.MoveToFirstNode()) {
        reader.GetAttribute("encoding");
        reader.GetText(reader.currentElement());
    }
    reader.FindChild("description");
    reader.FindChild("files");
    reader.GetChildText();
    XmlChars::decodeEntities(bytes.constData(), int(bytes.size()));
    return 0;
}

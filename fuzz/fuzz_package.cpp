// Reads any bytes as an extension package into memory, checking that every
// member path it hands out stays inside the extraction folder; the same bytes
// also go through manifest destination resolution.
#include <QBuffer>

#include <cstddef>
#include <cstdint>

#include "extensions/manifest_paths.h"
#include "extensions/package_reader.h"

namespace {

// Rejects empty, absolute and backslashed paths and any ".." segment. For example, "a/../b" fails,
// while "./x" and "a//b" pass.
bool staysInside(const QString& path) {
    if (path.isEmpty() || path.startsWith('/') || path.contains('\\')) return false;
    for (const QString& segment : path.split('/'))
        if (segment == "..") return false;
    return true;
}

class CheckingSink : public PackageSink {
public:
    bool begin(const QString& manifestName) override {
        // The manifest name must be a bare file name.
        if (manifestName.contains('/') || manifestName.contains('\\')) __builtin_trap();
        return true;
    }
    QIODevice* openMember(const QString& path) override {
        if (!staysInside(path)) __builtin_trap();
        // Each member is cleared before it is opened, so it starts empty.
        member_.setData(QByteArray());
        member_.open(QIODevice::WriteOnly);
        return &member_;
    }
    void closeMember() override {
        member_.close();
        // The member's data is dropped on close, so memory holds one member at most.
        member_.setData(QByteArray());
    }

private:
    QBuffer member_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer package;
    package.setData(bytes);
    package.open(QIODevice::ReadOnly);
    CheckingSink sink;
    // The result is ignored; only the checks in the sink matter.
    ReadPackage(package, sink);

    // Bytes before the first NUL become the first argument and the rest the second. Input without
    // a NUL skips this check.
    const qsizetype split = bytes.indexOf('\0');
    if (split >= 0) {
        const auto target = ResolveManifestDestination(QString::fromUtf8(bytes.left(split)),
                                                       QString::fromUtf8(bytes.mid(split + 1)));
        if (target && !staysInside(*target)) __builtin_trap();
    }
    return 0;
}

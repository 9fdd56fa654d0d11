// mxpack: makes, checks, lists and extracts extension packages (.mxp).
//
//   mxpack pack [--chunk BYTES] [-C DIR] [--unchecked] OUT.mxp MANIFEST.mxi FILE...
//   mxpack check [-C DIR] MANIFEST.mxi | PKG.mxp
//   mxpack list PKG
//   mxpack extract PKG DIR
//
// The manifest is stored first under its file name; each FILE is stored under
// its path relative to DIR (default: the current folder), with '\' between
// folder names, as zlib chunks of at most BYTES input bytes (default 1 MiB).
// A manifest the studio's installer would refuse is not packed, unless
// --unchecked asks for it (to make broken packages for tests).
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <cstdio>
#include <vector>
#include <zlib.h>

#include "extensions/manifest_check.h"
#include "extensions/package_reader.h"

namespace {

// Prints the message after an "mxpack: " prefix on stderr and returns 1, the exit status for
// unreadable files and invalid packages or manifests, so callers can return its result directly.
int fail(const QString& message) {
    std::fprintf(stderr, "mxpack: %s\n", qPrintable(message));
    return 1;
}

const char kUsage[] =
    "usage: mxpack pack [--chunk BYTES] [-C DIR] [--unchecked] OUT.mxp MANIFEST.mxi FILE...\n"
    "       mxpack check [-C DIR] MANIFEST.mxi | PKG.mxp\n"
    "       mxpack list PKG\n"
    "       mxpack extract PKG DIR\n"
    "       mxpack --help | --version\n";

// Returns 2, the usage-error status, after printing the same text that help() sends to stdout with
// status 0.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int help() {
    std::fputs(kUsage, stdout);
    std::fputs("\nMakes, lists and extracts the extension packages (.mxp) of Zondrivet Quorvane.\n"
               "  pack     stores MANIFEST.mxi first, then each FILE under its path relative\n"
               "           to DIR (default: the current folder), zlib-compressed in chunks of\n"
               "           at most BYTES bytes (default 1048576); refuses a manifest the\n"
               "           studio would refuse to install, unless --unchecked\n"
               "  check    reports each fault of a manifest or a package's manifest, with\n"
               "           its line, as the studio's installer would find it (a manifest's\n"
               "           files are looked for relative to DIR)\n"
               "  list     prints the size and name of every member\n"
               "  extract  writes every member below DIR\n"
               "\nExit status: 0 on success, 1 when a file cannot be read or written or a\n"
               "package or manifest is not valid, 2 for a usage error.\n",
               stdout);
    return 0;
}

// Writes the package layout: two little-endian words 3 and 1 as the signature, then for each
// member a name-length word, the name, 20 zero attribute bytes and a run of compressed chunks
// ended by two zero words.
class PackageWriter {
public:
    PackageWriter(QSaveFile& out, qint64 chunkSize) : out_(out), chunkSize_(chunkSize) {}

    void signature() {
        word(3);
        word(1);
    }

    // Stores the file at `path` as the member `name`; an error text or empty.
    QString member(const QString& path, const QString& name) {
        // Stored names use '\' between folders, so "img/a.png" is stored as "img\a.png"; the name
        // checks and the open both happen before the first write, so a refused member adds no
        // bytes to the output.
        const QByteArray stored = QString(name).replace('/', '\\').toUtf8();
        if (stored.isEmpty() || stored.size() > kMaxMemberNameLength)
            return QStringLiteral("member name empty or longer than %1 bytes: %2")
                .arg(kMaxMemberNameLength)
                .arg(name);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1: %2").arg(path, in.errorString());
        word(quint32(stored.size()));
        out_.write(stored);
        out_.write(QByteArray(20, '\0'));  // member attributes, not interpreted
        std::vector<Bytef> compressed;
        // Each pass reads at most chunkSize_ bytes until read() gives nothing; with the default
        // 1048576, a 2.5 MiB file becomes chunks of 1048576, 1048576 and 524288 input bytes.
        // compressBound sizes the buffer for the worst case, and compress2 lowers storedSize to
        // the bytes actually produced.
        for (QByteArray piece; !(piece = in.read(chunkSize_)).isEmpty();) {
            uLongf storedSize = compressBound(uLong(piece.size()));
            compressed.resize(storedSize);
            if (compress2(compressed.data(), &storedSize, reinterpret_cast<const Bytef*>(piece.constData()),
                          uLong(piece.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
                return QStringLiteral("cannot compress %1").arg(path);
            // Each chunk is preceded by its input size and then its compressed size.
            word(quint32(piece.size()));
            word(quint32(storedSize));
            out_.write(reinterpret_cast<const char*>(compressed.data()), qint64(storedSize));
        }
        // An empty read also ends the loop on a read error, so the error is checked here;
        // otherwise a file cut short by a failed read would be packed as if complete.
        if (in.error() != QFile::NoError) return QStringLiteral("cannot read %1: %2").arg(path, in.errorString());
        // The zero pair ends the member's chunks; an empty file gets only this pair.
        word(0);
        word(0);
        return {};
    }

private:
    // Writes the value as four little-endian bytes whatever the host's byte order.
    void word(quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        out_.write(bytes, 4);
    }

    QSaveFile& out_;
    qint64 chunkSize_;
};

// A member name given on the command line: relative, not climbing out.
bool isRelativeInside(const QString& name) {
    // A name counts as inside when packageMemberPath gives a non-empty path for its UTF-8 bytes;
    // the empty name is refused before that call.
    return !name.isEmpty() && !packageMemberPath(name.toUtf8()).isEmpty();
}

// Prints the findings as a compiler does ("FILE:LINE: error: ..."); true when
// none of them is an error.
bool report(const QString& file, const QList<ManifestFinding>& findings) {
    for (const ManifestFinding& finding : findings)
        std::fprintf(stderr, "%s:%d: %s: %s\n", qPrintable(file), finding.line,
                     finding.kind == ManifestFinding::Kind::Error ? "error" : "warning", qPrintable(finding.text));
    // Warnings are printed but do not make the result false; only errors do.
    return !HasErrors(findings);
}

QByteArray readManifest(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return {};
    }
    // Reading one byte past kMaxManifestSize bounds the memory used while still letting a longer
    // file arrive longer than the limit, so it can be told apart from one exactly at the limit.
    return file.read(qint64(kMaxManifestSize) + 1);
}

// A member as stored in a package, as the manifest's sources name it.
QString storedMember(const QString& name) { return packageMemberPath(QString(name).replace('/', '\\').toUtf8()); }

// Options are taken only at the front, in any order; a value-taking option needs its value
// present, and --unchecked consumes just itself.
int pack(QStringList args) {
    qint64 chunkSize = 1 << 20;
    QString base = QStringLiteral(".");
    bool checked = true;
    while (args.size() >= 2 && (args[0] == "--chunk" || args[0] == "-C" || args[0] == "--unchecked")) {
        if (args[0] == "--unchecked") {
            checked = false;
            args.removeFirst();
            continue;
        }
        if (args[0] == "-C") {
            base = args[1];
        } else {
            bool ok = false;
            chunkSize = args[1].toLongLong(&ok);
            // The size must be from 1 to 0x7FFFFFFF, so each piece's size fits the 32-bit word
            // written before its chunk.
            if (!ok || chunkSize <= 0 || chunkSize > 0x7FFFFFFF) return fail("bad chunk size " + args[1]);
        }
        args = args.mid(2);
    }
    // What remains is OUT, MANIFEST and the FILEs; zero FILEs is allowed, fewer than two arguments
    // is a usage error.
    if (args.size() < 2) return usage();
    // The manifest is checked before the output file is opened, against the member names converted
    // as the writer will store them.
    if (checked) {
        QString error;
        const QByteArray manifest = readManifest(args[1], &error);
        if (!error.isEmpty()) return fail(error);
        QSet<QString> members;
        for (const QString& name : args.mid(2)) members << storedMember(name);
        if (!report(args[1], CheckManifest(manifest, [&](const QString& member) { return members.contains(member); })))
            return fail(QStringLiteral("%1 was not packed: the studio would refuse to install it").arg(args[0]));
    }
    // QSaveFile writes to a temporary file and replaces args[0] only on commit, so every early
    // return below leaves any existing package untouched.
    QSaveFile out(args[0]);
    if (!out.open(QIODevice::WriteOnly)) return fail("cannot write " + args[0] + ": " + out.errorString());
    PackageWriter writer(out, chunkSize);
    writer.signature();
    // The manifest is stored under its bare file name wherever it was read from; -C affects only
    // the FILEs.
    QString error = writer.member(args[1], QFileInfo(args[1]).fileName());
    const QDir folder(base);
    // The loop stops at the first error, which is then reported.
    for (qsizetype i = 2; error.isEmpty() && i < args.size(); ++i) {
        if (!isRelativeInside(args[i])) error = "member names must be relative and stay inside: " + args[i];
        else error = writer.member(folder.filePath(args[i]), args[i]);
    }
    if (!error.isEmpty()) return fail(error);
    if (!out.commit()) return fail("cannot write " + args[0] + ": " + out.errorString());
    return 0;
}

// Counts the bytes of each member instead of storing them.
class CountingDevice : public QIODevice {
public:
    qint64 count = 0;

protected:
    // Reading is refused: the device only counts the bytes written to it.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        count += size;
        return size;
    }
};

class ListSink : public PackageSink {
public:
    bool begin(const QString&) override { return true; }
    // One device is reused for every member, its count reset each time; closeMember prints the
    // size right-aligned in ten columns, then the name.
    QIODevice* openMember(const QString& path) override {
        name_ = path;
        member_.count = 0;
        member_.open(QIODevice::WriteOnly);
        return &member_;
    }
    void closeMember() override {
        member_.close();
        std::printf("%10lld  %s\n", static_cast<long long>(member_.count), qPrintable(name_));
    }

private:
    QString name_;
    CountingDevice member_;
};

class FolderSink : public PackageSink {
public:
    explicit FolderSink(QString folder) : folder_(std::move(folder)) {}
    // Creates the target folder first, then each member's parent folders as members arrive; a null
    // device means the member cannot be written. Truncate overwrites a file already there.
    bool begin(const QString&) override { return QDir().mkpath(folder_); }
    QIODevice* openMember(const QString& path) override {
        const QString full = folder_ + '/' + path;
        if (!QDir().mkpath(QFileInfo(full).path())) return nullptr;
        member_.setFileName(full);
        return member_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ? &member_ : nullptr;
    }
    void closeMember() override { member_.close(); }

private:
    QString folder_;
    QFile member_;
};

// Keeps the manifest's text and the names of the other members.
class CheckSink : public PackageSink {
public:
    QByteArray manifest;
    QSet<QString> members;

    bool begin(const QString&) override { return true; }
    // The first member opened is taken as the manifest and kept whole; later members are written
    // into a scratch buffer that is cleared each time, so only their names survive. The buffer is
    // closed before setBuffer swaps it.
    QIODevice* openMember(const QString& path) override {
        member_.close();
        member_.setBuffer(nullptr);
        bytes_.clear();
        if (!first_) members << path;
        member_.setBuffer(first_ ? &manifest : &bytes_);
        member_.open(QIODevice::WriteOnly);
        return &member_;
    }
    void closeMember() override {
        member_.close();
        // The first member ends here, so every later openMember treats its member as an ordinary
        // file.
        first_ = false;
        bytes_.clear();
    }

private:
    bool first_ = true;
    QByteArray bytes_;  // members other than the manifest are not kept
    QBuffer member_;
};

int read(const QString& path, PackageSink& sink);

int check(QStringList args) {
    QString base = QStringLiteral(".");
    // -C is recognised only when exactly three arguments are given.
    if (args.size() == 3 && args[0] == "-C") {
        base = args[1];
        args = args.mid(2);
    }
    if (args.size() != 1) return usage();
    const QString& path = args[0];
    // A case-insensitive ".mxp" suffix selects package mode; anything else is read as a manifest
    // whose files are looked for on disk relative to base.
    if (path.endsWith(QLatin1String(".mxp"), Qt::CaseInsensitive)) {
        CheckSink sink;
        if (const int status = read(path, sink); status != 0) return status;
        return report(path, CheckManifest(sink.manifest, [&](const QString& member) {
                   return sink.members.contains(member);
               })) ? 0 : 1;
    }
    QString error;
    const QByteArray manifest = readManifest(path, &error);
    if (!error.isEmpty()) return fail(error);
    const QDir folder(base);
    return report(path, CheckManifest(manifest, [&](const QString& member) {
               return QFileInfo(folder.filePath(member)).isFile();
           })) ? 0 : 1;
}

int read(const QString& path, PackageSink& sink) {
    QFile package(path);
    if (!package.open(QIODevice::ReadOnly)) return fail(path + ": " + packageStatusMessage(PackageStatus::OpenFailed));
    const PackageStatus status = ReadPackage(package, sink);
    // A status with an empty message gets a generic text, so every failure prints something after
    // the path.
    if (status == PackageStatus::Ok) return 0;
    const QString message = packageStatusMessage(status);
    return fail(path + ": " + (message.isEmpty() ? QStringLiteral("package ends early or a member cannot be written") : message));
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    // Arguments are decoded from the local 8-bit encoding; list and extract need exact argument
    // counts, anything else falls through to usage.
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty()) return usage();
    const QString command = args.takeFirst();
    if (command == "--help" || command == "-h") return help();
    if (command == "--version") {
        std::printf("mxpack (Zondrivet Quorvane) %s\n", QUORVANE_VERSION);
        return 0;
    }
    if (command == "pack") return pack(args);
    if (command == "check") return check(args);
    if (command == "list" && args.size() == 1) {
        ListSink sink;
        return read(args[0], sink);
    }
    if (command == "extract" && args.size() == 2) {
        FolderSink sink(args[1]);
        return read(args[0], sink);
    }
    return usage();
}

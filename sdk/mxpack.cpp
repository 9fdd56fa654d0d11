// mxpack: makes, lists and extracts extension packages (.mxp).
//
//   mxpack pack [--chunk BYTES] [-C DIR] OUT.mxp MANIFEST.mxi FILE...
//   mxpack list PKG
//   mxpack extract PKG DIR
//
// The manifest is stored first under its file name; each FILE is stored under
// its path relative to DIR (default: the current folder), with '\' between
// folder names, as zlib chunks of at most BYTES input bytes (default 1 MiB).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>
#include <vector>
#include <zlib.h>

#include "extensions/package_reader.h"

namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "mxpack: %s\n", qPrintable(message));
    return 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: mxpack pack [--chunk BYTES] [-C DIR] OUT.mxp MANIFEST.mxi FILE...\n"
                 "       mxpack list PKG\n"
                 "       mxpack extract PKG DIR\n");
    return 2;
}

class PackageWriter {
public:
    PackageWriter(QSaveFile& out, qint64 chunkSize) : out_(out), chunkSize_(chunkSize) {}

    void signature() {
        word(3);
        word(1);
    }

    // Stores the file at `path` as the member `name`; an error text or empty.
    QString member(const QString& path, const QString& name) {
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
        for (QByteArray piece; !(piece = in.read(chunkSize_)).isEmpty();) {
            uLongf storedSize = compressBound(uLong(piece.size()));
            compressed.resize(storedSize);
            if (compress2(compressed.data(), &storedSize, reinterpret_cast<const Bytef*>(piece.constData()),
                          uLong(piece.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
                return QStringLiteral("cannot compress %1").arg(path);
            word(quint32(piece.size()));
            word(quint32(storedSize));
            out_.write(reinterpret_cast<const char*>(compressed.data()), qint64(storedSize));
        }
        if (in.error() != QFile::NoError) return QStringLiteral("cannot read %1: %2").arg(path, in.errorString());
        word(0);
        word(0);
        return {};
    }

private:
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
    return !name.isEmpty() && !packageMemberPath(name.toUtf8()).isEmpty();
}

int pack(QStringList args) {
    qint64 chunkSize = 1 << 20;
    QString base = QStringLiteral(".");
    while (args.size() >= 2 && (args[0] == "--chunk" || args[0] == "-C")) {
        if (args[0] == "-C") {
            base = args[1];
        } else {
            bool ok = false;
            chunkSize = args[1].toLongLong(&ok);
            if (!ok || chunkSize <= 0 || chunkSize > 0x7FFFFFFF) return fail("bad chunk size " + args[1]);
        }
        args = args.mid(2);
    }
    if (args.size() < 2) return usage();
    QSaveFile out(args[0]);
    if (!out.open(QIODevice::WriteOnly)) return fail("cannot write " + args[0] + ": " + out.errorString());
    PackageWriter writer(out, chunkSize);
    writer.signature();
    QString error = writer.member(args[1], QFileInfo(args[1]).fileName());
    const QDir folder(base);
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
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override {
        count += size;
        return size;
    }
};

class ListSink : public PackageSink {
public:
    bool begin(const QString&) override { return true; }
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

int read(const QString& path, PackageSink& sink) {
    QFile package(path);
    if (!package.open(QIODevice::ReadOnly)) return fail(path + ": " + packageStatusMessage(PackageStatus::OpenFailed));
    const PackageStatus status = ReadPackage(package, sink);
    if (status == PackageStatus::Ok) return 0;
    const QString message = packageStatusMessage(status);
    return fail(path + ": " + (message.isEmpty() ? QStringLiteral("package ends early or a member cannot be written") : message));
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty()) return usage();
    const QString command = args.takeFirst();
    if (command == "pack") return pack(args);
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

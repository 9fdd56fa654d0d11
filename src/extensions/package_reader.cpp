#include "extensions/package_reader.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <zlib.h>

namespace {

// A package holding more than this is refused as damaged or hostile before it
// fills the disk or memory: extensions are a plug-in and a few small files.
constexpr int kMaxMembers = 4096;
constexpr quint64 kMaxMemberSize = 64u << 20;
constexpr quint64 kMaxInflatedTotal = 256u << 20;
// Past this size a member may not inflate to more than kMaxRatio times its stored bytes.
constexpr quint64 kRatioFreeSize = 1u << 20;
constexpr quint64 kMaxRatio = 200;

bool readExact(QIODevice& device, char* data, qint64 size) {
    return device.read(data, size) == size;
}

template <typename T>
bool readWord(QIODevice& device, T& value) {
    char bytes[sizeof(T)];
    if (!readExact(device, bytes, sizeof bytes)) return false;
    value = qFromLittleEndian<T>(bytes);
    return true;
}

// A name read in full, cut at its first zero byte as a C string would be.
// `hidden` tells that something other than zeros followed that byte.
bool readName(QIODevice& device, qint32 length, QByteArray& name, bool& hidden) {
    name.resize(length);
    if (!readExact(device, name.data(), length)) return false;
    const qsizetype zero = name.indexOf('\0');
    hidden = false;
    if (zero >= 0) {
        hidden = name.mid(zero).count('\0') != name.size() - zero;
        name.truncate(zero);
    }
    return true;
}

bool hasControlCharacters(const QByteArray& name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Everything after the zero that ends a name must be zeros; a name must not
// carry characters a listing would print raw.
bool isCleanName(const QByteArray& name, bool hidden) { return !hidden && !hasControlCharacters(name); }

bool isPlainFileName(const QString& name) {
    return !name.contains('/') && !name.contains('\\') && name != "." && name != ".." &&
           !(name.size() >= 2 && name[1] == ':');
}

// Inflates the chunks of one package: one zlib stream, reset between chunks,
// and one pair of buffers for the whole package.
class ChunkInflater {
public:
    ChunkInflater() { ok_ = inflateInit(&stream_) == Z_OK; }
    ~ChunkInflater() {
        if (ok_) inflateEnd(&stream_);
    }
    ChunkInflater(const ChunkInflater&) = delete;
    ChunkInflater& operator=(const ChunkInflater&) = delete;

    // Inflates one chunk (one zlib stream of `storedSize` bytes) from `package`
    // into `output`. Never reads past the chunk. 0 on success, -1 when reading
    // or writing fails, Z_DATA_ERROR when the data are not one complete zlib
    // stream, Z_MEM_ERROR when memory runs out, kOverLimit when it would write
    // more than `limit` bytes.
    int inflateChunk(QIODevice& package, QIODevice& output, quint32 outputSize, quint32 storedSize,
                     quint64 limit) {
        if (outputSize == 0) return Z_DATA_ERROR;  // no room to inflate into
        if (!ok_) return Z_MEM_ERROR;
        try {
            return inflateStream(package, output, storedSize, limit);
        } catch (const std::bad_alloc&) {
            return Z_MEM_ERROR;
        }
    }

    static constexpr int kOverLimit = -100;

private:
    // The buffers do not follow the chunk header's sizes, so a forged header
    // cannot ask for gigabytes; the bytes written are the same.
    static constexpr quint32 kInputBuffer = 1u << 16;
    static constexpr quint32 kOutputBuffer = 1u << 18;

    int inflateStream(QIODevice& package, QIODevice& output, quint32 storedSize, quint64 limit) {
        if (!input_) input_ = std::make_unique_for_overwrite<unsigned char[]>(kInputBuffer);
        if (!output_) output_ = std::make_unique_for_overwrite<unsigned char[]>(kOutputBuffer);
        if (inflateReset(&stream_) != Z_OK) return Z_MEM_ERROR;
        quint64 left = storedSize;
        int result = Z_OK;
        while (result != Z_STREAM_END && left > 0) {
            const qint64 got = package.read(reinterpret_cast<char*>(input_.get()),
                                            qint64(std::min<quint64>(left, kInputBuffer)));
            if (got < 0) return -1;
            if (got == 0) break;
            left -= quint64(got);
            stream_.next_in = input_.get();
            stream_.avail_in = uInt(got);
            result = inflateInput(output, limit);
            if (result < 0) return result;
        }
        if (result != Z_STREAM_END) return Z_DATA_ERROR;
        // Bytes after the end of the stream belong to the chunk and are passed over.
        if (left > 0 && package.skip(qint64(left)) < 0) return -1;
        return 0;
    }

    // Inflates the input at hand; Z_OK or Z_STREAM_END, or a failure as above.
    int inflateInput(QIODevice& output, quint64& limit) {
        int result = Z_OK;
        do {
            stream_.next_out = output_.get();
            stream_.avail_out = kOutputBuffer;
            result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_NEED_DICT || result == Z_STREAM_ERROR) return Z_DATA_ERROR;
            if (result == Z_DATA_ERROR || result == Z_MEM_ERROR) return result;
            const qint64 produced = qint64(kOutputBuffer - stream_.avail_out);
            if (quint64(produced) > limit) return kOverLimit;
            limit -= quint64(produced);
            if (produced > 0 && output.write(reinterpret_cast<const char*>(output_.get()), produced) != produced)
                return -1;
        } while (stream_.avail_out == 0 && result != Z_STREAM_END);
        // Z_BUF_ERROR only says that this input is used up.
        return result == Z_BUF_ERROR ? Z_OK : result;
    }

    z_stream stream_{};
    bool ok_ = false;
    std::unique_ptr<unsigned char[]> input_;
    std::unique_ptr<unsigned char[]> output_;
};

// Reads the records of a package whose manifest name has been read.
class MemberReader {
public:
    MemberReader(QIODevice& package, PackageSink& sink) : package_(package), sink_(sink) {}

    // Each member name appears once (a later one would replace an earlier one,
    // even the manifest), and there are not too many.
    PackageStatus readAll(QString path) {
        const qint64 size = package_.size();
        for (quint64 budget = kMaxManifestSize;;) {
            if (!seen_.insert(path).second || int(seen_.size()) > kMaxMembers)
                return PackageStatus::BadFormat;
            const PackageStatus status = readMember(path, budget);
            if (status != PackageStatus::Ok) return status;
            if (package_.pos() == size) return PackageStatus::Ok;
            budget = std::min(kMaxMemberSize, kMaxInflatedTotal - inflated_);
            qint32 length = 0;
            QByteArray name;
            bool hidden = false;
            if (!readWord(package_, length)) return PackageStatus::Stopped;
            if (length < 0 || length > kMaxMemberNameLength) return PackageStatus::BadFormat;
            if (!readName(package_, length, name, hidden)) return PackageStatus::Stopped;
            if (name.isEmpty()) return PackageStatus::Stopped;
            if (!isCleanName(name, hidden)) return PackageStatus::BadFormat;
            path = packageMemberPath(name);
            if (path.isEmpty()) return PackageStatus::BadFormat;
        }
    }

private:
    PackageStatus readMember(const QString& path, quint64 budget) {
        char attributes[20];
        if (!readExact(package_, attributes, sizeof attributes)) return PackageStatus::ReadFailed;
        QIODevice* output = sink_.openMember(path);
        if (!output) return PackageStatus::Stopped;
        const PackageStatus status = readChunks(*output, budget);
        sink_.closeMember();
        return status;
    }

    PackageStatus readChunks(QIODevice& output, quint64 budget) {
        quint64 stored = 0;
        quint64 produced = 0;
        for (;;) {
            quint32 outputSize = 0;
            quint32 storedSize = 0;
            if (!readWord(package_, outputSize) || !readWord(package_, storedSize))
                return PackageStatus::ReadFailed;
            sink_.advance(storedSize);
            if (outputSize == 0 && storedSize == 0) return PackageStatus::Ok;
            const qint64 before = output.pos();
            const int result = inflater_.inflateChunk(package_, output, outputSize, storedSize, budget - produced);
            if (result == ChunkInflater::kOverLimit) return PackageStatus::BadFormat;
            if (result != 0) return PackageStatus::InflateFailed;
            stored += storedSize;
            produced += quint64(output.pos() - before);
            inflated_ += quint64(output.pos() - before);
            if (produced > kRatioFreeSize && produced / std::max<quint64>(stored, 1) > kMaxRatio)
                return PackageStatus::BadFormat;
        }
    }

    std::set<QString> seen_;
    quint64 inflated_ = 0;
    ChunkInflater inflater_;

    QIODevice& package_;
    PackageSink& sink_;
};

}  // namespace

QString packageStatusMessage(PackageStatus status) {
    switch (status) {
        case PackageStatus::OpenFailed: return QStringLiteral("File Open error");
        case PackageStatus::ReadFailed: return QStringLiteral("File read error");
        case PackageStatus::BadFormat: return QStringLiteral("Incorrect format of file?");
        case PackageStatus::BadManifestName: return QStringLiteral("Invalid name of MXI file");
        case PackageStatus::FolderFailed: return QStringLiteral("Unable to create temp directory");
        case PackageStatus::InflateFailed: return QStringLiteral("Error while decompressing file");
        case PackageStatus::Ok:
        case PackageStatus::Stopped: break;
    }
    return {};
}

QString packageMemberPath(const QByteArray& storedName) {
    const QString path = QString::fromUtf8(storedName).replace('\\', '/');
    if (path.isEmpty() || path.startsWith('/') || (path.size() >= 2 && path[1] == ':')) return {};
    // One file has one name: no empty or "." segments that would give it a second.
    for (const QString& segment : path.split('/'))
        if (segment.isEmpty() || segment == "." || segment == "..") return {};
    return path;
}

PackageStatus ReadPackage(QIODevice& package, PackageSink& sink) {
    qint32 first = 0;
    qint32 second = 0;
    qint32 length = 0;
    if (!readWord(package, first) || !readWord(package, second) || !readWord(package, length))
        return PackageStatus::ReadFailed;
    if (length <= 0 || first != 3 || second != 1 || length > kMaxMemberNameLength)
        return PackageStatus::BadFormat;
    QByteArray name;
    bool hidden = false;
    if (!readName(package, length, name, hidden)) return PackageStatus::ReadFailed;
    if (name.isEmpty()) return PackageStatus::BadManifestName;
    const QString manifest = QString::fromUtf8(name);
    if (!isCleanName(name, hidden) || !isPlainFileName(manifest)) return PackageStatus::BadFormat;
    // Installed manifests are found by this extension; another would never be listed or removed.
    if (!manifest.endsWith(QLatin1String(".mxi"), Qt::CaseInsensitive)) return PackageStatus::BadManifestName;
    if (!sink.begin(manifest)) return PackageStatus::FolderFailed;
    return MemberReader(package, sink).readAll(manifest);
}

/*
 * Tests ReadPackage, which parses package bytes from a QIODevice and hands each member to a
 * PackageSink, and ExtractPackage, which unpacks a package file into a temporary folder. Bytes
 * builds package images field by field: a two-word signature, then for each member a
 * length-prefixed name, 20 attribute bytes, chunks of output size, stored size and zlib data, and
 * a 0,0 end marker. Building field by field lets the tests make valid and broken layouts alike.
 * MemorySink collects members in a map keyed by path, and readBytes wraps the bytes in a QBuffer
 * so that no files are needed. Each case compares the returned status with the members the sink
 * holds when the reader stops.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <map>
#include <zlib.h>

#include "extensions/package_extraction.h"
#include "extensions/package_reader.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

namespace {

// zlib's compress writes a zlib-wrapped stream into a buffer sized by compressBound. The buffer is
// then trimmed to the length that compress reports back through size.
QByteArray deflated(const QByteArray& content) {
    uLongf size = compressBound(uLong(content.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(content.constData()), uLong(content.size()));
    out.truncate(qsizetype(size));
    return out;
}

// Package bytes written field by field, so that broken packages can be made too.
struct Bytes {
    // Bytes written so far. Every helper appends to this and returns *this, so calls chain.
    QByteArray data;

    // Every count and size in the layout is a little-endian 32-bit word.
    Bytes& word(quint32 value) {
        char raw[4];
        qToLittleEndian(value, raw);
        data.append(raw, 4);
        return *this;
    }
    // The default words 3 and 1 form a signature the reader accepts. The "wrong signature" case
    // passes 3 and 2 and gets BadFormat.
    Bytes& signature(quint32 first = 3, quint32 second = 1) { return word(first).word(second); }
    // The length prefix counts the name's bytes. No terminator is added, and zero bytes inside the
    // name are written as given.
    Bytes& name(const QByteArray& name) {
        word(quint32(name.size()));
        data += name;
        return *this;
    }
    // Attributes are written as 20 zero bytes. The "attributes cut short" case shows that fewer
    // than 20 make the read fail with ReadFailed.
    Bytes& attributes() {
        data += QByteArray(20, '\0');
        return *this;
    }
    // The header's output size is the original length and its stored size is the deflated length.
    // For example, "abc" gets an output size of 3.
    Bytes& chunk(const QByteArray& content) {
        const QByteArray stored = deflated(content);
        return raw(quint32(content.size()), stored);
    }
    // Sets both sizes independently of the data, so mismatched or empty chunks can be built.
    Bytes& raw(quint32 outputSize, const QByteArray& stored) {
        word(outputSize).word(quint32(stored.size()));
        data += stored;
        return *this;
    }
    Bytes& end() { return word(0).word(0); }
    // A member in one chunk (none when empty), attributes and end marker included.
    Bytes& member(const QByteArray& memberName, const QByteArray& content) {
        name(memberName).attributes();
        // Empty content writes no chunk, so the name is followed directly by the end marker, and
        // the reader yields an empty member.
        if (!content.isEmpty()) chunk(content);
        return end();
    }
    // A valid signature followed by the manifest member "m.mxi". Most cases start from this and
    // add members after it.
    Bytes& manifest() { return signature().member("m.mxi", "<x/>"); }
};

// begin resets the map and records the manifest name. openMember hands out one QBuffer that is
// reused for every member, closeMember stores that buffer's bytes under the current path, and
// advance adds up the stored byte counts the reader reports for progress.
class MemorySink : public PackageSink {
public:
    std::map<QString, QByteArray> members;
    quint64 stored = 0;

    bool begin(const QString& manifestName) override {
        members.clear();
        manifest = manifestName;
        return true;
    }
    QIODevice* openMember(const QString& path) override {
        current_ = path;
        // Clearing the data before reopening keeps the previous member's bytes out of the next
        // one.
        buffer_.setData(QByteArray());
        buffer_.open(QIODevice::WriteOnly);
        return &buffer_;
    }
    void closeMember() override {
        buffer_.close();
        members[current_] = buffer_.data();
    }
    void advance(quint64 bytes) override { stored += bytes; }
    QString manifest;

private:
    QString current_;
    QBuffer buffer_;
};

// The buffer lives only for the call, since ReadPackage reads it completely before returning.
PackageStatus readBytes(const QByteArray& bytes, MemorySink& sink) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadPackage(buffer, sink);
}

using Members = std::map<QString, QByteArray>;

struct PackageCase {
    const char* name;
    QByteArray bytes;
    PackageStatus status;
    Members members;
};

TEST(PackageReader, PackagesOfEveryShape) {
    // 100000 bytes whose chunk declares an output size of only 10. The case shows that the reader
    // keeps inflating past a chunk's declared output size.
    const QByteArray big(100000, 'x');
    // The expected members record how far the reader got before it stopped. A bad chunk yields
    // InflateFailed after "z" was opened, so "z" is present but empty. Trailing bytes after a
    // complete package give Stopped and keep what was read. Names stored with '\' reach the sink
    // with '/', and names of 260 bytes are refused.
    const PackageCase cases[] = {
        {"manifest only", Bytes().manifest().data, PackageStatus::Ok, {{"m.mxi", "<x/>"}}},
        {"member in two chunks",
         Bytes().manifest().name("a.txt").attributes().chunk("one,").chunk("two").end().data,
         PackageStatus::Ok, {{"m.mxi", "<x/>"}, {"a.txt", "one,two"}}},
        {"member without chunks", Bytes().manifest().member("e.txt", "").data, PackageStatus::Ok,
         {{"m.mxi", "<x/>"}, {"e.txt", ""}}},
        {"folders in names", Bytes().manifest().member("Configuration\\Menus\\a.htm", "h").data,
         PackageStatus::Ok, {{"m.mxi", "<x/>"}, {"Configuration/Menus/a.htm", "h"}}},
        {"bytes after the stream inside its chunk",
         Bytes().manifest().name("p").attributes().raw(4, deflated("abcd") + "pad").end().data,
         PackageStatus::Ok, {{"m.mxi", "<x/>"}, {"p", "abcd"}}},
        {"output larger than the chunk's buffer",
         Bytes().manifest().name("big").attributes().raw(10, deflated(big)).end().data,
         PackageStatus::Ok, {{"m.mxi", "<x/>"}, {"big", big}}},
        {"two trailing bytes", Bytes().manifest().data + "\x01\x02", PackageStatus::Stopped,
         {{"m.mxi", "<x/>"}}},
        {"trailing name cut short", Bytes().manifest().word(5).data + "ab", PackageStatus::Stopped,
         {{"m.mxi", "<x/>"}}},
        {"stored size 0", Bytes().manifest().name("z").attributes().raw(10, "").end().data,
         PackageStatus::InflateFailed, {{"m.mxi", "<x/>"}, {"z", ""}}},
        {"output size 0", Bytes().manifest().name("z").attributes().raw(0, deflated("abc")).end().data,
         PackageStatus::InflateFailed, {{"m.mxi", "<x/>"}, {"z", ""}}},
        {"not zlib", Bytes().manifest().name("z").attributes().raw(10, "garbage!").end().data,
         PackageStatus::InflateFailed, {{"m.mxi", "<x/>"}, {"z", ""}}},
        {"stream cut short", Bytes().manifest().name("z").attributes().raw(10, deflated("abc").left(2)).end().data,
         PackageStatus::InflateFailed, {{"m.mxi", "<x/>"}, {"z", ""}}},
        {"chunk header cut short", Bytes().signature().name("m.mxi").attributes().word(4).data,
         PackageStatus::ReadFailed, {{"m.mxi", ""}}},
        {"attributes cut short", Bytes().signature().name("m.mxi").data + "abc", PackageStatus::ReadFailed, {}},
        {"no signature", QByteArray("\x03\x00\x00", 3), PackageStatus::ReadFailed, {}},
        {"wrong signature", Bytes().signature(3, 2).member("m.mxi", "").data, PackageStatus::BadFormat, {}},
        {"manifest name length 0", Bytes().signature().word(0).data, PackageStatus::BadFormat, {}},
        {"manifest name length 260", Bytes().signature().name(QByteArray(260, 'm')).data,
         PackageStatus::BadFormat, {}},
        {"manifest name cut short", Bytes().signature().word(10).data + "m.m", PackageStatus::ReadFailed, {}},
        {"manifest name empty", Bytes().signature().member(QByteArray("\0x.mxi", 6), "").data,
         PackageStatus::BadManifestName, {}},
        {"manifest in a folder", Bytes().signature().member("a\\m.mxi", "").data, PackageStatus::BadFormat, {}},
        {"negative name length", Bytes().manifest().word(0xFFFFFFFF).data, PackageStatus::BadFormat,
         {{"m.mxi", "<x/>"}}},
        {"name longer than 259", Bytes().manifest().member(QByteArray(260, 'n'), "x").data,
         PackageStatus::BadFormat, {{"m.mxi", "<x/>"}}},
        {"climbing name", Bytes().manifest().member("a\\..\\..\\evil", "x").data, PackageStatus::BadFormat,
         {{"m.mxi", "<x/>"}}},
        {"absolute name", Bytes().manifest().member("\\etc\\evil", "x").data, PackageStatus::BadFormat,
         {{"m.mxi", "<x/>"}}},
        {"drive name", Bytes().manifest().member("C:\\evil", "x").data, PackageStatus::BadFormat,
         {{"m.mxi", "<x/>"}}},
    };
    for (const PackageCase& c : cases) {
        MemorySink sink;
        EXPECT_EQ(readBytes(c.bytes, sink), c.status) << c.name;
        // Comparing the map as well as the status shows what was delivered before each failure.
        EXPECT_EQ(sink.members, c.members) << c.name;
    }
}

// Packages made to fill the disk or memory, or to slip a file past the reader:
// each is refused as a bad format before it does harm.
TEST(PackageReader, HostilePackagesAreRefused) {
    // The manifest plus 4096 empty members gives 4097 members in all, one more than the sink-size
    // bound checked below.
    Bytes manyMembers = Bytes().manifest();
    for (int i = 0; i < 4096; ++i) manyMembers.member("f" + QByteArray::number(i), "");
    // A 2 MiB run of zeros deflates to very little, so its ratio of output to stored bytes is far
    // past what the reader allows. Zero bytes that only pad the end of a name are accepted, while
    // a zero followed by more characters is refused. A manifest whose name is in capitals is
    // accepted.
    const struct {
        const char* name;
        QByteArray bytes;
        PackageStatus status;
    } cases[] = {
        {"a member named twice", Bytes().manifest().member("a.txt", "1").member("a.txt", "2").data,
         PackageStatus::BadFormat},
        {"a second manifest", Bytes().manifest().member("m.mxi", "<y/>").data, PackageStatus::BadFormat},
        {"a zero inside a name", Bytes().manifest().member(QByteArray("a.txt\0m.mxi", 11), "x").data,
         PackageStatus::BadFormat},
        {"a control character in a name", Bytes().manifest().member("a\x1b[2J.txt", "x").data,
         PackageStatus::BadFormat},
        {"a manifest that is no .mxi", Bytes().signature().member("m.txt", "<x/>").data,
         PackageStatus::BadManifestName},
        {"a manifest inflating past 1 MiB", Bytes().signature().member("m.mxi", QByteArray((1 << 20) + 1, ' ')).data,
         PackageStatus::BadFormat},
        {"a member inflating 1000 times its size", Bytes().manifest().member("zeros", QByteArray(2 << 20, '\0')).data,
         PackageStatus::BadFormat},
        {"too many members", manyMembers.data, PackageStatus::BadFormat},
        {"a name padded with zeros", Bytes().manifest().member(QByteArray("a.txt\0\0", 7), "x").data,
         PackageStatus::Ok},
        {"a manifest named in capitals", Bytes().signature().member("M.MXI", "<x/>").data, PackageStatus::Ok},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        EXPECT_EQ(readBytes(c.bytes, sink), c.status) << c.name;
        // Whatever the verdict, the sink must never hold more than 4096 members, so a refusal
        // comes before the reader delivers past that count.
        EXPECT_LE(sink.members.size(), 4096u) << c.name;
    }
}

// One stream and one pair of buffers serve every chunk of a package: chunks of
// any size, some filling the output buffer exactly or needing several reads of
// input, come out whole and in order.
TEST(PackageReader, MembersInChunksOfEverySize) {
    QByteArray text;
    // The line numbers cycle through 1000 values (i * 7919 % 1000), so the text compresses well.
    // The noise is the top 8 bits of a linear congruential generator, so it barely compresses.
    // Both are about 700000 bytes long.
    for (int i = 0; text.size() < 700000; ++i) text += "line " + QByteArray::number(i * 7919 % 1000) + " of text\n";
    QByteArray noise(700000, '\0');
    quint32 seed = 16;
    for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    // The sizes run from 1 byte to 1 MiB, with values just below, at and just above 65536 and
    // 262144.
    for (const qsizetype chunkSize : {1, 7, 4096, 65535, 65536, 65537, 262144, 262145, 1 << 20}) {
        // Byte-sized chunks only for the start: a million streams would prove nothing more.
        const auto stored = [chunkSize](const QByteArray& content) {
            // With a chunk size of 1, only the first 300 bytes are used, giving 300 one-byte
            // chunks per member.
            return chunkSize == 1 ? content.left(300) : content;
        };
        Bytes package = Bytes().manifest();
        for (const QByteArray& content : {stored(text), stored(noise)}) {
            package.name(content.startsWith("line") ? "text" : "noise").attributes();
            // The last chunk may be shorter. For example, the 700000 noise bytes at 65536 give ten
            // full chunks and a last chunk of 44640.
            for (qsizetype at = 0; at < content.size(); at += chunkSize) package.chunk(content.mid(at, chunkSize));
            package.end();
        }
        MemorySink sink;
        ASSERT_EQ(readBytes(package.data, sink), PackageStatus::Ok) << chunkSize;
        // EXPECT_TRUE on == keeps a failure from printing both 700000-byte values.
        EXPECT_TRUE(sink.members["text"] == stored(text)) << chunkSize;
        EXPECT_TRUE(sink.members["noise"] == stored(noise)) << chunkSize;
    }
}

TEST(PackageReader, ProgressCountsStoredBytes) {
    const QByteArray bytes = Bytes().manifest().name("a").attributes().chunk("abc").chunk("def").end().data;
    MemorySink sink;
    ASSERT_EQ(readBytes(bytes, sink), PackageStatus::Ok);
    // advance counts stored bytes, not output bytes. "abc" and "def" deflate to the same length,
    // so twice deflated("abc") covers both chunks, plus the deflated manifest.
    EXPECT_EQ(sink.stored, quint64(deflated("<x/>").size() + 2 * deflated("abc").size()));
}

TEST(PackageExtraction, ExtractsIntoAPrivateFolderAndReportsFailures) {
    TempHome home;
    RecordingPrompts prompts;
    const QString path = home.file("p.mxp");
    const auto writePackage = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };

    writePackage(Bytes().manifest().member("Menus\\a.htm", "page").data);
    // A successful extraction fills .package. A failure leaves .package empty and puts its text in
    // .problem.
    std::optional<ExtractedPackage> package = ExtractPackage(path, nullptr).package;
    ASSERT_TRUE(package);
    EXPECT_EQ(package->manifestName, "m.mxi");
    // The folder is created under the home's tmp folder, and others get neither read nor write
    // permission on it.
    EXPECT_TRUE(package->folder.startsWith(home.file("tmp/")));
    EXPECT_EQ(QFileInfo(package->folder).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
    QFile member(package->folder + "Menus/a.htm");
    ASSERT_TRUE(member.open(QIODevice::ReadOnly));
    EXPECT_EQ(member.readAll(), "page");
    EXPECT_TRUE(prompts.messages().isEmpty());
    package.reset();

    // The climbing name gives "Incorrect format of file?" and a missing file gives "File Open
    // error". No prompt is shown for either.
    writePackage(Bytes().manifest().member("..\\..\\..\\evil", "x").data);
    QStringList problems;
    for (const QString& failing : {path, home.file("missing.mxp")}) {
        const PackageExtraction extraction = ExtractPackage(failing, nullptr);
        EXPECT_FALSE(extraction.package);
        problems << extraction.problem;
    }
    // A stray trailing byte makes extraction fail with an empty problem text, so the caller has
    // nothing to show.
    writePackage(Bytes().manifest().data + "\x01");
    const PackageExtraction silent = ExtractPackage(path, nullptr);
    EXPECT_FALSE(silent.package);
    EXPECT_EQ(silent.problem, "");
    EXPECT_EQ(problems, (QStringList{"Incorrect format of file?", "File Open error"}));
    EXPECT_TRUE(prompts.messages().isEmpty()) << "the caller shows the problem";
    // The climbing member did not land in the home folder.
    EXPECT_FALSE(QFile::exists(home.file("evil")));
    // Nothing is left in the temporary folder.
    EXPECT_TRUE(QDir(home.file("tmp")).isEmpty());
}

}  // namespace

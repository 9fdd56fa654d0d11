#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The per-user registry: keys holding typed values, kept in one text file in the
// Windows registry export format. Every write is on disk when the call returns.
//
// Key paths are relative to HKEY_CURRENT_USER and separated by '\'
// ("Software\\Zondrivet\\Zondrivet Quorvane\\Settings"). Key and value names
// compare without regard to letter case, as in the Windows registry.
// REG_SZ data are bytes (UTF-8 text as a rule) and may hold zero bytes.

enum class RegType : uint32_t { Sz = 1, Binary = 3, Dword = 4 };

struct RegValue {
    RegType type = RegType::Sz;
    QByteArray data;     // REG_SZ and REG_BINARY
    uint32_t dword = 0;  // REG_DWORD

    bool operator==(const RegValue&) const = default;
};

struct RegKey {
    QString name;  // as first written
    std::map<QString, std::pair<QString, RegValue>> values;  // folded name -> (name, value)
    std::map<QString, RegKey> subkeys;                        // folded name -> key
};

class HiveLock;

class RegistryHive {
public:
    // A hive backed by the given file; nothing is read until first use.
    explicit RegistryHive(QString filePath);
    ~RegistryHive();

    // The studio's hive, at Environment::registryFilePath().
    static RegistryHive& instance();
    // Tests point the process-wide hive at a file of their own.
    static void resetInstance(const QString& filePath);

    const QString& filePath() const { return filePath_; }

    bool createKey(const QString& key);
    bool keyExists(const QString& key);
    // Names of the direct subkeys, sorted without regard to letter case.
    QStringList subkeys(const QString& key);
    // Names of the key's values, in the same order.
    QStringList valueNames(const QString& key);
    // Fails when the key does not exist or still has subkeys.
    bool deleteKey(const QString& key);

    // A value of another type than asked for reads as missing.
    std::optional<uint32_t> readDword(const QString& key, const QString& name);
    std::optional<QByteArray> readString(const QString& key, const QString& name);
    std::optional<QByteArray> readBinary(const QString& key, const QString& name);
    std::optional<RegValue> readValue(const QString& key, const QString& name);

    // Writes create the key when missing.
    bool writeDword(const QString& key, const QString& name, uint32_t value);
    bool writeString(const QString& key, const QString& name, const QByteArray& value);
    bool writeBinary(const QString& key, const QString& name, const QByteArray& value);
    bool deleteValue(const QString& key, const QString& name);

    // Called for every value read or written (tests check the order of accesses).
    enum class Access { Read, Write };
    using Observer = std::function<void(Access, const QString& key, const QString& name)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    // Between beginBatch and endBatch the hive stays locked against other
    // processes and the writes reach the file together, once, at endBatch.
    // Batches nest; endBatch of the outermost one returns whether the file was written.
    bool beginBatch();
    bool endBatch();

    // A problem met while loading the file (kept aside because it could not be
    // parsed, or the folder cannot be written), handed out once for reporting.
    QString takeLoadProblem();
    // Rewrites the file as it is, creating folder and file when missing: false
    // (with a problem to report) when the settings cannot be stored.
    bool checkWritable();

private:
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        qint64 mtimeNs = -1;
        qint64 ctimeNs = -1;  // a change of mode can make an unreadable file readable
        quint64 inode = 0;
        bool operator==(const Stamp&) const = default;
    };

    template <typename Change>
    bool modify(Change change);
    bool writeValue(const QString& key, const QString& name, const RegValue& value);
    bool prepareFolder();
    std::unique_ptr<HiveLock> lock();
    bool store(const RegKey& root);
    enum class Reread { WhenChanged, Always };
    bool refresh(Reread reread = Reread::WhenChanged);
    bool load();
    bool keepAside(const QString& reason);
    void removeStaleTempFiles() const;
    Stamp currentStamp() const;
    void noteProblem(const QString& problem);
    bool parseFile(const QByteArray& bytes, RegKey& root, QString& error) const;
    RegKey* findKey(const QString& key);

    QString filePath_;
    RegKey root_;
    bool loaded_ = false;
    bool readable_ = true;
    Stamp stamp_;
    QString loadProblem_;
    Observer observer_;
    std::unique_ptr<HiveLock> batchLock_;
    int batchDepth_ = 0;
    bool batchDirty_ = false;
    bool problemReported_ = false;
};

// Groups the writes of one moment (the exit write, the session) into one file write.
class RegistryBatch {
public:
    explicit RegistryBatch(RegistryHive& hive) : hive_(hive) { hive_.beginBatch(); }
    ~RegistryBatch() {
        if (!done_) hive_.endBatch();
    }
    bool commit() {
        done_ = true;
        return hive_.endBatch();
    }

private:
    RegistryHive& hive_;
    bool done_ = false;
};

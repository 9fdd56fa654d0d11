// Reads any bytes as the settings file. A file that loads is written back, and
// reading and writing that again gives the same bytes: what the studio stores,
// it reads back unchanged.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "platform/registry_hive.h"

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    const QString path = folder.filePath(QStringLiteral("registry.reg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    RegistryHive hive(path);
    hive.subkeys(QStringLiteral("Software"));
    if (!hive.takeLoadProblem().isEmpty() || !hive.checkWritable()) return 0;
    const QByteArray written = contents(path);

    RegistryHive reread(path);
    reread.subkeys(QStringLiteral("Software"));
    if (!reread.takeLoadProblem().isEmpty() || !reread.checkWritable()) __builtin_trap();
    if (contents(path) != written) __builtin_trap();
    return 0;
}

// Writes `count` values named <prefix><i> into a hive file, one write each,
// for the tests that run several writers at once or kill one midway.
#include <QCoreApplication>

#include <cstdio>

#include "platform/registry_hive.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: hive_writer FILE PREFIX COUNT\n");
        return 2;
    }
    RegistryHive hive(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const QByteArray padding(300, 'x');  // larger files widen the window a kill can hit
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("Software\\Writers\\") + prefix;
        if (!hive.writeDword(key, prefix + QString::number(i), i) ||
            !hive.writeString(key, QStringLiteral("pad"), padding + QByteArray::number(i)))
            return 1;
    }
    return 0;
}

// Writes `count` values named <prefix><i> into a hive file, one write each (or
// one batch each with "batch"), for the tests and figures that run several
// writers at once or kill one midway. With a count of 0 it only reads the file
// and prints what was wrong with it, if anything.
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/registry_hive.h"

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "batch") == 0)) {
        std::fprintf(stderr, "usage: hive_writer FILE PREFIX COUNT [batch]\n");
        return 2;
    }
    RegistryHive hive(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const bool batched = argc == 5;
    hive.keyExists(QStringLiteral("Software"));
    const QString problem = hive.takeLoadProblem();
    if (!problem.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(problem));
    const QByteArray padding(300, 'x');  // larger files widen the window a kill can hit
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("Software\\Writers\\") + prefix;
        std::optional<RegistryBatch> batch;
        if (batched) batch.emplace(hive);
        if (!hive.writeDword(key, prefix + QString::number(i), i) ||
            !hive.writeString(key, QStringLiteral("pad"), padding + QByteArray::number(i)) ||
            (batch && !batch->commit()))
            return 1;
    }
    return problem.isEmpty() ? 0 : 3;
}

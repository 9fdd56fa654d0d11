// Replaces a file `count` times with `size` bytes that tell whether they are
// whole: every byte is the same letter, a new letter each time. For the figures
// that kill a saving process at random moments.
#include <QCoreApplication>

#include <cstdio>

#include "platform/file_replace.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: file_replacer FILE SIZE COUNT\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const qsizetype size = std::atoll(argv[2]);
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
        QString error;
        if (!replaceFile(path, QByteArray(size, char('a' + i % 26)), FileMode::KeepOrDefault, error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    return 0;
}

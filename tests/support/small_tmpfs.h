#pragma once

#include <QString>
#include <QTemporaryDir>

// A real, small file system (tmpfs) mounted for one test, to see what a full
// disk does. Mounting needs root; usable() is false otherwise and reason() says why.
class SmallTmpfs {
public:
    explicit SmallTmpfs(int kibibytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool usable() const { return mounted_; }
    const QString& reason() const { return reason_; }
    QString file(const QString& name) const { return dir_.path() + '/' + name; }
    // Fills the file system until `freeBytes` (a multiple of the page size) are left.
    bool fillLeaving(qint64 freeBytes);

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString reason_;
};

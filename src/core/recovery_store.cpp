#include "core/recovery_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_replace.h"

namespace {

const QByteArray kMagic = QByteArrayLiteral("Quorvane recovery record 1");
const QString kSessionPrefix = QStringLiteral("session-");
const QString kGonePrefix = QStringLiteral(".gone-");
const QString kSetupPrefix = QStringLiteral(".new-");
const QString kLockName = QStringLiteral("lock");
const QString kRecordPrefix = QStringLiteral("page-");
const QString kRecordSuffix = QStringLiteral(".rec");

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray encodedName(const QString& path) {
    return QFile::encodeName(path);
}

// A folder only this user can enter, whatever the umask made of it.
bool makePrivateFolder(const QString& folder, QString& error) {
    if (!QDir().mkpath(folder) || ::chmod(encodedName(folder).constData(), 0700) != 0) {
        error = QStringLiteral("Cannot create the folder %1: %2").arg(folder, errnoText());
        return false;
    }
    return true;
}

// Takes the session's lock without waiting: -1 when its owner still holds it
// (or the session is being created or removed and has no lock file).
int tryLock(const QString& lockPath) {
    const int fd = ::open(encodedName(lockPath).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the folders of studios that died while setting up their session
// (between creating the folder and naming it). One whose lock is held is still
// being set up; one whose owner has not taken its lock yet goes too, and that
// studio then sets up another.
void removeAbandonedSetups(const QString& root) {
    const QDir folder(root);
    for (const QString& name : folder.entryList({kSetupPrefix + '*'}, QDir::Dirs | QDir::Hidden)) {
        const QString setup = folder.filePath(name);
        const QString lockPath = setup + QLatin1Char('/') + kLockName;
        const int lock = tryLock(lockPath);
        if (lock < 0 && QFileInfo::exists(lockPath)) continue;
        QDir(setup).removeRecursively();
        if (lock >= 0) ::close(lock);
    }
}

// Renames the folder out of every other studio's sight first, so that nobody
// takes a half-removed session for an abandoned one.
void removeSessionFolder(const QString& folder) {
    QFileInfo info(folder);
    const QString gone = info.absolutePath() + QLatin1Char('/') + kGonePrefix + info.fileName();
    const bool hidden = ::rename(encodedName(info.absoluteFilePath()).constData(),
                                 encodedName(gone).constData()) == 0;
    QDir(hidden ? gone : info.absoluteFilePath()).removeRecursively();
}

int recordKey(const QString& fileName) {
    return fileName
        .mid(kRecordPrefix.size(), fileName.size() - kRecordPrefix.size() - kRecordSuffix.size())
        .toInt();
}

}  // namespace

AbandonedSession::AbandonedSession(QString folder, int lock)
    : folder_(std::move(folder)), lock_(lock) {
    readRecords();
}

AbandonedSession::~AbandonedSession() {
    if (lock_ >= 0) ::close(lock_);
}

void AbandonedSession::readRecords() {
    QStringList names = QDir(folder_).entryList({kRecordPrefix + '*' + kRecordSuffix}, QDir::Files);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return recordKey(a) < recordKey(b); });
    for (const QString& name : names) {
        QFile file(folder_ + QLatin1Char('/') + name);
        RecoveryRecord record;
        QString error;
        if (!file.open(QIODevice::ReadOnly))
            error = file.errorString();
        else if (RecoveryStore::parse(file.readAll(), record, error))
            records_ << record;
        if (!error.isEmpty()) problems_ << QStringLiteral("%1: %2").arg(file.fileName(), error);
    }
}

void AbandonedSession::discard() {
    removeSessionFolder(folder_);
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

RecoveryStore::RecoveryStore(QString root) : root_(std::move(root)) {
    if (!root_.endsWith(QLatin1Char('/'))) root_ += QLatin1Char('/');
}

RecoveryStore::~RecoveryStore() {
    if (lock_ >= 0) ::close(lock_);
}

// The folder is named after the process, for people looking at it; the lock is
// what counts. It gets that name only once it is locked, so a studio looking
// for abandoned sessions never sees one that is still being set up.
bool RecoveryStore::open(QString& error) {
    if (isOpen()) return true;
    if (!makePrivateFolder(root_, error)) return false;
    removeAbandonedSetups(root_);
    // Another studio's clean-up may take a folder that is not locked yet.
    int cause = ENOENT;
    for (int attempt = 0; attempt < 3 && (cause == ENOENT || cause == EWOULDBLOCK); ++attempt)
        cause = setUpSession(error);
    return cause == 0;
}

int RecoveryStore::setUpSession(QString& error) {
    QByteArray setup = encodedName(root_ + kSetupPrefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(setup.data())) {
        const int cause = errno;
        error = QStringLiteral("Cannot create a folder in %1: %2").arg(root_, errnoText());
        return cause;
    }
    const QString setupFolder = QFile::decodeName(setup);
    const int fd = ::open(encodedName(setupFolder + QLatin1Char('/') + kLockName).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    const QString folder = root_ + kSessionPrefix + QString::number(::getpid()) + QLatin1Char('-') +
                           QString::number(QDateTime::currentMSecsSinceEpoch());
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(setup.constData(), encodedName(folder).constData()) != 0) {
        const int cause = errno;
        error = QStringLiteral("Cannot set up the recovery folder %1: %2").arg(folder, errnoText());
        if (fd >= 0) ::close(fd);
        QDir(setupFolder).removeRecursively();
        return cause;
    }
    lock_ = fd;
    folder_ = folder + QLatin1Char('/');
    return 0;
}

QString RecoveryStore::recordPath(int key) const {
    return folder_ + kRecordPrefix + QString::number(key) + kRecordSuffix;
}

bool RecoveryStore::write(int key, const RecoveryRecord& record, QString& error) {
    if (!isOpen()) {
        error = QStringLiteral("The recovery folder is not open.");
        return false;
    }
    return replaceFile(recordPath(key), serialise(record), FileMode::Private, error);
}

void RecoveryStore::forget(int key) {
    if (isOpen()) QFile::remove(recordPath(key));
}

void RecoveryStore::remove() {
    if (!isOpen()) return;
    removeSessionFolder(folder_.chopped(1));
    ::close(lock_);
    lock_ = -1;
    folder_.clear();
}

std::vector<std::unique_ptr<AbandonedSession>> RecoveryStore::claimAbandoned() const {
    std::vector<std::unique_ptr<AbandonedSession>> sessions;
    const QDir root(root_);
    // Left by a studio that died while removing its own or an abandoned session.
    for (const QString& name : root.entryList({kGonePrefix + '*'}, QDir::Dirs | QDir::Hidden))
        QDir(root.filePath(name)).removeRecursively();
    for (const QString& name : root.entryList({kSessionPrefix + '*'}, QDir::Dirs, QDir::Name)) {
        const QString folder = root.filePath(name);
        if (folder + QLatin1Char('/') == folder_) continue;
        const int lock = tryLock(folder + QLatin1Char('/') + kLockName);
        if (lock >= 0) sessions.push_back(std::make_unique<AbandonedSession>(folder, lock));
    }
    return sessions;
}

QByteArray RecoveryStore::serialise(const RecoveryRecord& record) {
    QByteArray bytes = kMagic + '\n';
    bytes += "path=" + QUrl::toPercentEncoding(record.path) + '\n';
    bytes += "title=" + QUrl::toPercentEncoding(record.title) + '\n';
    bytes += "code-page=" + QByteArray::number(record.codePage) + '\n';
    bytes += "byte-order-mark=" + QByteArray::number(record.byteOrderMark) + '\n';
    bytes += "text-length=" + QByteArray::number(record.text.size()) + "\n\n";
    return bytes + record.text;
}

bool RecoveryStore::parse(const QByteArray& bytes, RecoveryRecord& record, QString& error) {
    const qsizetype end = bytes.indexOf("\n\n");
    const QList<QByteArray> lines = bytes.left(std::max<qsizetype>(end, 0)).split('\n');
    if (end < 0 || lines.first() != kMagic) {
        error = QStringLiteral("not a recovery record");
        return false;
    }
    QHash<QByteArray, QByteArray> fields;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) fields.insert(line.left(equals), line.mid(equals + 1));
    }
    bool codePageOk = false, markOk = false, lengthOk = false;
    record.path = QString::fromUtf8(QByteArray::fromPercentEncoding(fields.value("path")));
    record.title = QString::fromUtf8(QByteArray::fromPercentEncoding(fields.value("title")));
    record.codePage = fields.value("code-page").toInt(&codePageOk);
    record.byteOrderMark = fields.value("byte-order-mark").toInt(&markOk);
    const qsizetype length = fields.value("text-length").toLongLong(&lengthOk);
    record.text = bytes.mid(end + 2);
    if (!codePageOk || !markOk || !lengthOk || length != record.text.size()) {
        error = QStringLiteral("the record is damaged or cut short");
        return false;
    }
    return true;
}

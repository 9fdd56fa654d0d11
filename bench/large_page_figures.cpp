// A huge page as a user meets it: opened in the studio (the large-page question
// answered Yes), typed into at the caret, left alone past the recovery timer,
// and saved. Prints the peak memory against the file's size, the longest the
// event loop went without a tick while the keys were handled and for two
// seconds after (sampled every 5 ms), the recovery copies written meanwhile,
// and whether the saved file is the page plus the keys, byte for byte. The
// keys come three seconds after the page opened, once its first painting is done.
//
// usage: large_page_figures MEGABYTES [KEYS]
// Runs in a home of its own under TMPDIR; set QT_QPA_PLATFORM=offscreen
// without a display.
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/kestrova_app.h"
#include "core/settings_store.h"
#include "document/kestrova_doc.h"
#include "platform/prompts.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"
#include "views/page_recovery.h"

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

// Answers every question Yes; asks for no file.
class YesPrompts : public Prompts {
  public:
    int message(QWidget*, const QString& text, const QString&, Icon, Buttons) override {
        std::fprintf(stderr, "asked: %s\n", qPrintable(text.left(120)));
        return Yes;
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString browseFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

// A field of /proc/self/status in megabytes ("VmHWM", "VmRSS").
double statusMegabytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(line.indexOf(':') + 1).trimmed().split(' ')[0].toDouble() / 1024;
    return -1;
}

// Resets the peak so a later reading covers what came after.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

bool writePage(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray block = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Huge</title></head><body>\n";
    for (int i = 0; block.size() < 4 * kMegabyte; ++i)
        block += QByteArray("<p>Paragraph ") + QByteArray::number(i) +
                 " with <a href=\"p.html\">a link</a> and caf\xC3\xA9 cr\xC3\xA8me.</p>\n";
    for (qint64 written = 0; written < size; written += block.size())
        if (file.write(block) != block.size()) return false;
    return file.write("</body></html>\n") > 0 && file.flush();
}

// Whether `saved` is `typed` followed by the bytes of `original`.
bool savedAsTyped(const QString& saved, const QString& original, const QByteArray& typed) {
    QFile a(saved);
    QFile b(original);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) return false;
    if (a.size() != b.size() + typed.size() || a.read(typed.size()) != typed) return false;
    while (!b.atEnd())
        if (a.read(16 * kMegabyte) != b.read(16 * kMegabyte)) return false;
    return true;
}

struct Recovery {
    int files = 0;
    qint64 bytes = 0;
};

Recovery recoveryCopies(const QString& home) {
    Recovery found;
    QDirIterator it(home, {QStringLiteral("page-*.rec")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        ++found.files;
        found.bytes += it.nextFileInfo().size();
    }
    return found;
}

// The processor time this thread has used, in milliseconds.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Stall {
    qint64 wall = 0;     // the longest gap between two samples
    double busy = 0;     // the most processor time the thread used between two samples
};

// Sends `keys` keystrokes to `view` 100 ms apart through the event loop and
// samples the loop every 5 ms until two seconds after the last. On a loaded
// machine the gaps also hold time the thread waited for a processor; the
// processor time between samples is the studio's own.
Stall longestStallWhileTyping(QWidget* view, int keys) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double lastBusy = threadMilliseconds();
    Stall longest;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const double busy = threadMilliseconds();
        longest.wall = std::max(longest.wall, now - last);
        longest.busy = std::max(longest.busy, busy - lastBusy);
        last = now;
        lastBusy = busy;
    });
    // Sampling starts with the first key: what opening the page left queued
    // (its first painting) is not typing's.
    QTimer::singleShot(0, view, [&] {
        clock.restart();
        lastBusy = threadMilliseconds();
        sampler.start(5);
    });
    for (int i = 0; i < keys; ++i)
        QTimer::singleShot(100 * i, view, [view] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(view, &press);
            QApplication::sendEvent(view, &release);
        });
    QEventLoop loop;
    QTimer::singleShot(100 * keys + 2000, &loop, &QEventLoop::quit);
    loop.exec();
    return longest;
}

void idle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: large_page_figures MEGABYTES [KEYS]\n");
        return 2;
    }
    const qint64 size = QByteArray(argv[1]).toLongLong() * kMegabyte;
    const int keys = argc > 2 ? QByteArray(argv[2]).toInt() : 20;
    QTemporaryDir home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) qputenv(variable, home.path().toUtf8());
    const QString original = home.filePath(QStringLiteral("huge.html"));
    if (!writePage(original, size)) return 1;

    QApplication application(argc, argv);
    YesPrompts prompts;
    Prompts::install(&prompts);
    CKestrovaApp app;
    if (!app.InitInstance()) return 1;
    app.settings().returnCaretType.setValue(2);  // LF, as the page has them
    const double base = statusMegabytes("VmRSS");
    resetPeak();
    CKestrovaDoc* page = app.docTemplate()->OpenDocumentFile(original);
    if (!page) return 1;
    const double fileMegabytes = double(QFile(original).size()) / kMegabyte;
    const double openPeak = statusMegabytes("VmHWM");
    std::printf("large page of %.0f MB opened (large page: %s); peak %.0f MB = %.2fx the file, %.0f MB before "
                "it opened\n",
                fileMegabytes, page->IsLargePage() ? "yes" : "no", openPeak, openPeak / fileMegabytes, base);

    idle(3000);  // the user looks at the page first: its first painting is not typing's
    const Stall stall = longestStallWhileTyping(static_cast<CKestrovaView*>(page->GetView()), keys);
    std::printf("%d keys typed at the caret, 100 ms apart, the event loop sampled every 5 ms until 2 s after the "
                "last: longest gap %lld ms, most processor time between two samples %.0f ms\n",
                keys, static_cast<long long>(stall.wall), stall.busy);
    idle(PageRecovery::SaveInterval() + 1000);
    const Recovery recovery = recoveryCopies(home.path());
    std::printf("recovery copies after %d ms of idling with unsaved changes: %d files, %lld bytes\n",
                PageRecovery::SaveInterval() + 1000, recovery.files, static_cast<long long>(recovery.bytes));

    resetPeak();
    const QString saved = home.filePath(QStringLiteral("saved.html"));
    const bool written = page->DoSave(saved, false);
    const double savePeak = statusMegabytes("VmHWM");
    const bool exact = written && savedAsTyped(saved, original, QByteArray(keys, 'x'));
    std::printf("saved: %s, byte-exact: %s; peak while saving %.0f MB = %.2fx the file\n", written ? "yes" : "NO",
                exact ? "yes" : "NO", savePeak, savePeak / fileMegabytes);
    std::printf("figures: peak_ratio=%.2f stall_ms=%lld busy_ms=%.0f recovery_files=%d exact=%d\n",
                std::max(openPeak, savePeak) / fileMegabytes, static_cast<long long>(stall.wall), stall.busy,
                recovery.files, exact ? 1 : 0);
    page->SetModifiedFlag(false);
    return exact ? 0 : 1;
}

#include "pluginrt/plugin_faults.h"

#include <QFile>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <utility>
#include <unistd.h>

namespace {

constexpr int kDefaultInterval = 10000;
std::atomic<int> watchdogInterval{kDefaultInterval};
// The studio's exit status when the user ended it over a plug-in that stopped responding.
constexpr int kEndedOverHungPlugin = 70;

const char* const kMarkerName = "plugin-fault";
const QByteArray kCrashed = "crashed";
const QByteArray kHung = "hung";

// What the crash handler reads: plain buffers and lock-free atomics, written
// by the user-interface thread only while it is outside plug-in calls.
constexpr size_t kBufferSize = 4096;
char markerPath[kBufferSize];
char crashRecord[kBufferSize];
size_t crashRecordSize = 0;
std::atomic<int> callDepth{0};
std::atomic<qint64> lastBeatMs{0};

// What the watchdog's thread reads.
std::mutex loadedMutex;
QString loadedName;
QString loadedPath;

std::function<void()> beforeCall;
QTimer* heartbeat = nullptr;  // beats while a call into a plug-in runs its own event loop

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previousActions[NSIG];

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QByteArray recordOf(const QByteArray& kind, const QString& name, const QString& path) {
    return kind + '\n' + name.toUtf8() + '\n' + QFile::encodeName(path) + '\n';
}

// Cut to fit, always terminated.
size_t copyInto(char (&buffer)[kBufferSize], const QByteArray& bytes) {
    const size_t size = std::min<size_t>(size_t(bytes.size()), kBufferSize - 1);
    std::memcpy(buffer, bytes.constData(), size);
    buffer[size] = '\0';
    return size;
}

// Async-signal-safe: open, write and close only.
void writeMarker(const char* bytes, size_t size) {
    if (!markerPath[0]) return;
    const int fd = ::open(markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written <= 0) break;
        bytes += written;
        size -= size_t(written);
    }
    ::close(fd);
}

void onCrash(int signal, siginfo_t*, void*) {
    if (callDepth.load(std::memory_order_relaxed) > 0) writeMarker(crashRecord, crashRecordSize);
    ::sigaction(signal, &previousActions[signal], nullptr);
    ::raise(signal);
}

void updateCrashRecord() {
    crashRecordSize = copyInto(crashRecord, recordOf(kCrashed, loadedName, loadedPath));
}

}  // namespace

namespace PluginFaults {

void SetLoadedPlugin(const QString& name, const QString& path) {
    const std::lock_guard<std::mutex> lock(loadedMutex);
    loadedName = name;
    loadedPath = path;
    updateCrashRecord();
}

void SetMarkerFolder(const QString& folder) {
    copyInto(markerPath, folder.isEmpty() ? QByteArray() : QFile::encodeName(folder + '/' + kMarkerName));
}

void SetBeforeCall(std::function<void()> hook) { beforeCall = std::move(hook); }

// On a stack of their own, so that a plug-in that overflows the stack still
// leaves its marker. Once a process: the handlers chain to the ones before them.
void InstallCrashHandlers() {
    static bool installed = false;
    if (std::exchange(installed, true)) return;
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCrashSignals) ::sigaction(signal, &action, &previousActions[signal]);
}

void WriteHangMarker() {
    QByteArray record;
    {
        const std::lock_guard<std::mutex> lock(loadedMutex);
        record = recordOf(kHung, loadedName, loadedPath);
    }
    writeMarker(record.constData(), size_t(record.size()));
}

std::optional<Fault> ReadMarker(const QString& folder) {
    QFile file(folder + '/' + kMarkerName);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = file.read(kBufferSize).split('\n');
    if (lines.size() < 3 || (lines[0] != kCrashed && lines[0] != kHung)) return std::nullopt;
    return Fault{lines[0] == kHung ? Kind::Hung : Kind::Crashed, QString::fromUtf8(lines[1]),
                 QFile::decodeName(lines[2])};
}

}  // namespace PluginFaults

PluginCall::PluginCall() {
    if (callDepth.load() == 0) {
        if (beforeCall) beforeCall();
        lastBeatMs = nowMs();
        if (heartbeat) heartbeat->start();
    }
    ++callDepth;
}

PluginCall::~PluginCall() {
    if (--callDepth == 0 && heartbeat) heartbeat->stop();
}

PluginWatchdog::PluginWatchdog(Question ask) : ask_(std::move(ask)) {
    heartbeat_.setInterval(std::max(Interval() / 4, 10));
    QObject::connect(&heartbeat_, &QTimer::timeout, [] { lastBeatMs = nowMs(); });
    if (!heartbeat) heartbeat = &heartbeat_;
    thread_ = std::thread(&PluginWatchdog::Run, this);
}

PluginWatchdog::~PluginWatchdog() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (heartbeat == &heartbeat_) heartbeat = nullptr;
}

int PluginWatchdog::Interval() { return watchdogInterval; }

void PluginWatchdog::SetInterval(int milliseconds) {
    watchdogInterval = milliseconds > 0 ? milliseconds : kDefaultInterval;
}

// Asks once the user-interface thread has been inside a call, with no event
// handled, for longer than the interval; after a "no", once more when it has
// been so for another interval.
void PluginWatchdog::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    qint64 askedAt = 0;
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(std::max(Interval() / 4, 10)));
        if (stopping_) break;
        const qint64 beat = lastBeatMs;
        if (callDepth.load() == 0 || nowMs() - std::max(beat, askedAt) <= Interval()) continue;
        const auto stillStuck = [beat] { return callDepth.load() > 0 && lastBeatMs.load() == beat; };
        QString name;
        {
            const std::lock_guard<std::mutex> loaded(loadedMutex);
            name = loadedName;
        }
        lock.unlock();
        const bool end = ask_(name, stillStuck);
        lock.lock();
        askedAt = nowMs();
        if (end && stillStuck()) {
            PluginFaults::WriteHangMarker();
            std::_Exit(kEndedOverHungPlugin);
        }
    }
}

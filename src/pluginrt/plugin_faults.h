#pragma once

#include <QString>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Plug-ins run in the studio's process. What is known of the one running is
// kept here, where a crash handler and the watchdog's thread can read it: a
// crash inside a call into a plug-in leaves a marker naming the plug-in in
// this run's recovery folder, and so does a plug-in the user ended the studio
// over when it stopped responding. The next start reads the marker back.
namespace PluginFaults {

enum class Kind { Crashed, Hung };

struct Fault {
    Kind kind = Kind::Crashed;
    QString name;  // as the catalogue shows it
    QString path;  // the plug-in's module

    bool operator==(const Fault&) const = default;
};

// The plug-in now loaded; an empty path when none is.
void SetLoadedPlugin(const QString& name, const QString& path);
// The folder the marker goes to (this run's recovery folder); empty: none.
void SetMarkerFolder(const QString& folder);
// Runs before the outermost call into a plug-in: the unsaved pages are put
// where a crash or an ended studio cannot take them.
void SetBeforeCall(std::function<void()> beforeCall);
// Installs the handlers of the signals a crash raises. A crash inside a call
// into a plug-in writes the marker; every crash then goes on as it would have.
void InstallCrashHandlers();
// Writes the marker of a plug-in that stopped responding.
void WriteHangMarker();

// The marker a run left in `folder`; none when it left none.
std::optional<Fault> ReadMarker(const QString& folder);

}  // namespace PluginFaults

// Marks the studio as inside a call into the loaded plug-in for the life of
// the object (calls may nest: a plug-in calls the host, which tells it of a change).
class PluginCall {
public:
    PluginCall();
    ~PluginCall();
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;
};

// A thread that sees the user-interface thread held inside one call into a
// plug-in for longer than the interval and asks, on its own thread, whether to
// end the studio. `ask` gets the plug-in's name and a test that tells whether
// that call still runs (a question shown meanwhile can be taken back); true
// ends the studio after writing the marker.
class PluginWatchdog {
public:
    using Question = std::function<bool(const QString& plugin, const std::function<bool()>& stillStuck)>;

    explicit PluginWatchdog(Question ask);
    ~PluginWatchdog();
    PluginWatchdog(const PluginWatchdog&) = delete;
    PluginWatchdog& operator=(const PluginWatchdog&) = delete;

    // Tests shorten it; 0 or less restores the default (10 s).
    static int Interval();
    static void SetInterval(int milliseconds);

private:
    void Run();

    Question ask_;
    QTimer heartbeat_;  // beats while a call into a plug-in runs an event loop of its own
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

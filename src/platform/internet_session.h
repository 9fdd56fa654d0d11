#pragma once

#include <QString>
#include <functional>

// The notifications an internet session reports while it works.
enum class InternetStatus {
    ResolvingName,
    NameResolved,
    ConnectingToServer,
    ConnectedToServer,
    SendingRequest,
    RequestSent,
    ReceivingResponse,
    ResponseReceived,
    ClosingConnection,
    ConnectionClosed,
    HandleCreated,
    HandleClosing,
    RequestComplete,
    Redirect,
    StateChange,
};

// The readable text of a notification, "[thread] ...". `detail` is the host
// name for the two name notifications; `code` is shown for unknown ones.
QString InternetStatusText(int threadNumber, InternetStatus status, const QString& detail = {});
QString UnknownInternetStatusText(int threadNumber, int code);

// The settings shared by the FTP connections opened in one session: time-outs
// and where status texts go. A session without a status sink drops them.
class InternetSession {
public:
    using StatusSink = std::function<void(const QString&)>;

    // Connect, control-send and control-receive time-out, in milliseconds (0: library default).
    void SetTimeouts(int milliseconds) { timeoutMs_ = milliseconds; }
    int timeoutMs() const { return timeoutMs_; }

    void SetStatusSink(StatusSink sink) { sink_ = std::move(sink); }
    // Called on the thread that uses the connection; texts carry that thread's number.
    void ReportStatus(InternetStatus status, const QString& detail = {}) const;

    // The number of the calling thread as the system knows it.
    static int CurrentThreadNumber();

private:
    int timeoutMs_ = 0;
    StatusSink sink_;
};

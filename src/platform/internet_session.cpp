/*
 * Turns session notifications into readable "[thread] ..." lines and hands them to the session's
 * sink. Each status has a format whose %1 is the thread number, and only the two name statuses
 * also take %2 for the host name.
 */
#include "platform/internet_session.h"

#include <unistd.h>

namespace {

const char* statusFormat(InternetStatus status) {
    switch (status) {
        case InternetStatus::ResolvingName: return "[%1] resolving name for %2";
        case InternetStatus::NameResolved: return "[%1] resolved name for %2!";
        case InternetStatus::ConnectingToServer: return "[%1] Connecting to server...";
        case InternetStatus::ConnectedToServer: return "[%1] Connected to server!";
        case InternetStatus::SendingRequest: return "[%1] Sending request...";
        case InternetStatus::RequestSent: return "[%1] Request sent";
        case InternetStatus::ReceivingResponse: return "[%1] Receiving response...";
        case InternetStatus::ResponseReceived: return "[%1] Response received!";
        case InternetStatus::ClosingConnection: return "[%1] Closing connection...";
        case InternetStatus::ConnectionClosed: return "[%1] Connection close!";
        case InternetStatus::HandleCreated: return "[%1] Connection created!";
        case InternetStatus::HandleClosing: return "[%1] Closing Connection...";
        case InternetStatus::RequestComplete: return "[%1] request complete";
        case InternetStatus::Redirect: return "[%1] Redirected to URL";
        case InternetStatus::StateChange: return "[%1] Busy";
    }
    // Reached only for a value outside the named statuses, such as an integer cast to the enum;
    // the caller then shows its raw code.
    return nullptr;
}

}  // namespace

QString InternetStatusText(int threadNumber, InternetStatus status, const QString& detail) {
    const char* format = statusFormat(status);
    if (!format) return UnknownInternetStatusText(threadNumber, static_cast<int>(status));
    // Filling %1 first means a "%1" inside the detail is left as written. Only formats that still
    // hold "%2" get the detail, since calling arg on text without a placeholder makes Qt warn and
    // changes nothing.
    QString text = QString::fromLatin1(format).arg(threadNumber);
    return text.contains(QLatin1String("%2")) ? text.arg(detail) : text;
}

QString UnknownInternetStatusText(int threadNumber, int code) {
    return QStringLiteral("[%1] Unknown status: %2").arg(threadNumber).arg(code);
}

void InternetSession::ReportStatus(InternetStatus status, const QString& detail) const {
    if (sink_) sink_(InternetStatusText(CurrentThreadNumber(), status, detail));
}

// This is the kernel's thread id, so each thread's texts can be told apart in the log.
int InternetSession::CurrentThreadNumber() { return static_cast<int>(gettid()); }

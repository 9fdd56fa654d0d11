#pragma once

#include <QString>

// The desktop's keychain (a Secret Service on the session bus, reached through
// QtKeychain), where the sites' FTP passwords are kept, one entry per site name.
//
// The keychain answers asynchronously; each call waits for the answer with the
// event loop running (user input held back) for at most the time-out. A
// keychain that did not answer in time is not asked again in this run, as later
// calls would queue behind the one left waiting.
class SiteKeychain {
public:
    enum class Result {
        Done,
        NotFound,     // read or removal of an entry that is not there
        Unavailable,  // no Secret Service on the session bus: passwords stay in the settings
        TimedOut,
        Failed,       // refused or broken; `error` says why
    };
    struct Answer {
        Result result = Result::Unavailable;
        QString password;  // what a read found
        QString error;
    };

    explicit SiteKeychain(int timeoutMs = 10000) : timeoutMs_(timeoutMs) {}

    // True while a Secret Service answers on the session bus (checked once).
    bool isAvailable();

    Answer read(const QString& site);
    Answer write(const QString& site, const QString& password);
    Answer remove(const QString& site);

    // The service the entries are filed under.
    static const QString& service();

private:
    enum class Availability { Unknown, Yes, No };
    template <class Job>
    Answer run(Job* job);

    int timeoutMs_;
    Availability availability_ = Availability::Unknown;
};

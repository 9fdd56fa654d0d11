#pragma once

#include <QDateTime>
#include <QString>

// A server certificate the user trusted although no authority vouches for it:
// trusted for one host name only, the name the site connects to, whatever
// names the certificate itself carries.
struct TrustedCertificate {
    QString host;
    QString fingerprint;  // SHA-256, "AB:CD:..."
    QDateTime expires;    // UTC; invalid when unknown

    bool isEmpty() const { return fingerprint.isEmpty(); }
    // True when this is the certificate `fingerprint` shown by `server`.
    bool covers(const QString& server, const QString& shownFingerprint) const;

    // "host fingerprint expiry" as the site keeps it. A text without a host
    // (kept before trust was tied to one) trusts nothing.
    QString ToText() const;
    static TrustedCertificate FromText(const QString& text);

    bool operator==(const TrustedCertificate&) const = default;
};

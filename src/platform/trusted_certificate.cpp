/*
 * Checks a trusted certificate against a server and the fingerprint it shows, and converts the
 * entry to and from its space-separated text form.
 */
#include "platform/trusted_certificate.h"

#include <QStringList>

bool TrustedCertificate::covers(const QString& server, const QString& shownFingerprint) const {
    // Both comparisons ignore case, and an entry with no host covers no server at all.
    return !isEmpty() && !host.isEmpty() && host.compare(server, Qt::CaseInsensitive) == 0 &&
           fingerprint.compare(shownFingerprint, Qt::CaseInsensitive) == 0;
}

QString TrustedCertificate::ToText() const {
    if (isEmpty()) return {};
    QStringList parts{host, fingerprint};
    if (expires.isValid()) parts << expires.toUTC().toString(Qt::ISODate);
    return parts.join(u' ');
}

TrustedCertificate TrustedCertificate::FromText(const QString& text) {
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    TrustedCertificate trusted;
    // With fewer than two words the entry stays empty, so isEmpty holds and covers rejects it.
    if (parts.size() < 2) return trusted;
    trusted.host = parts[0];
    trusted.fingerprint = parts[1];
    // Written with its "Z", the time reads back as UTC.
    if (parts.size() > 2) trusted.expires = QDateTime::fromString(parts[2], Qt::ISODate);
    return trusted;
}

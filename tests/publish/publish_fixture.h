#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "platform/ftp_connection.h"
#include "sites/site_item.h"

class TestFtpServer;

// Writes `bytes` to `path` (creating its folder), with the given last-write time when valid.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {});
QByteArray readFile(const QString& path);
// Runs the event loop until `done` holds or ten seconds pass; true when it holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// The login to a test server.
FtpTarget targetOf(const TestFtpServer& server);
// A site `name` with its local root at `localRoot`, published to the `www`
// folder of `server` and seen on the web under `urlPrefix`.
CZDKSiteItem ftpSiteOf(const TestFtpServer& server, const QString& name, const QString& localRoot,
                       const QString& urlPrefix);

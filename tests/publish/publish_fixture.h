#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

#include "platform/ftp_connection.h"

class TestFtpServer;

// Writes `bytes` to `path` (creating its folder), with the given last-write time when valid.
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {});
QByteArray readFile(const QString& path);
// Runs the event loop until `done` holds or ten seconds pass; true when it holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// The login to a test server.
FtpTarget targetOf(const TestFtpServer& server);

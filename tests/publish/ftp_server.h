#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

// A real FTP server (pyftpdlib) on a free port of 127.0.0.1, serving a fresh
// temporary folder, for as long as the object lives.
class TestFtpServer {
public:
    struct Options {
        bool tls = false;          // explicit TLS required, with a self-signed certificate
        bool mlsd = true;          // false: the server knows only LIST
        // Not 0: the first upload loses its connections after this many bytes.
        int dropUploadAfterBytes = 0;
        bool reportLogins = false;  // lets logins() count them
    };

    static constexpr const char* kUser = "tester";
    static constexpr const char* kPassword = "s3cret-pass";

    TestFtpServer();
    explicit TestFtpServer(Options options);
    ~TestFtpServer();

    bool started() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    // The server's root folder on disk, ending with '/'.
    QString root() const { return root_.path() + '/'; }
    // "AB:CD:..." of the server's certificate (TLS only).
    QString fingerprint() const { return fingerprint_; }
    void Kill();
    // The logins so far (reportLogins only).
    int logins();

private:
    bool makeCertificate();

    Options options_;
    QTemporaryDir root_;
    QTemporaryDir certificates_;
    QProcess process_;
    uint16_t port_ = 0;
    int logins_ = 0;
    QString fingerprint_;
};

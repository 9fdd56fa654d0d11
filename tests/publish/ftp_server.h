#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

// A real FTP server on a free port of 127.0.0.1, serving a fresh temporary
// folder, for as long as the object lives: pyftpdlib, which the tests script
// faults into, or Debian's vsftpd as hosts run it (no MLSD, dotfiles hidden
// from a plain LIST, users shut in their folder, TLS session reuse required).
class TestFtpServer {
public:
    enum class Kind { Pyftpdlib, Vsftpd };

    struct Options {
        bool tls = false;          // explicit TLS required, with a self-signed certificate
        bool mlsd = true;          // false: the server knows only LIST (vsftpd never has MLSD)
        // Not 0: the first upload loses its connections after this many bytes.
        int dropUploadAfterBytes = 0;
        bool reportLogins = false;  // lets logins() count them
        int trickleBytesPerSecond = 0;  // not 0: data connections move this many bytes a second
        Kind kind = Kind::Pyftpdlib;
    };

    static constexpr const char* kUser = "tester";
    static constexpr const char* kPassword = "s3cret-pass";

    TestFtpServer();
    explicit TestFtpServer(Options options);
    ~TestFtpServer();

    bool started() const { return port_ != 0; }
    // True when this kind of server cannot run here at all: vsftpd needs root
    // (it shuts each session in its folder).
    bool unavailable() const { return unavailable_; }
    // Why the server did not start.
    QString failure() const { return failure_; }
    uint16_t port() const { return port_; }
    QString login() const { return login_; }
    QString password() const { return password_; }
    // The server's root folder on disk, ending with '/'.
    QString root() const { return root_.path() + '/'; }
    // Gives what the test put under root() to the server's user, so that the
    // server may replace and delete it as it would its own files.
    void HandOver() const;
    // "AB:CD:..." of the server's certificate (TLS only).
    QString fingerprint() const { return fingerprint_; }
    // Kills the server and every session it runs, as a crash would.
    void Kill();
    // Starts again on the same folder (on another port, which port() tells).
    bool Restart();
    // The logins so far (reportLogins only).
    int logins();
    // The commands vsftpd has received so far, by name ("LIST", "MDTM", ...), as its protocol log tells.
    QStringList commands() const;

private:
    bool makeCertificate();
    void startPyftpdlib();
    void startVsftpd();
    void launchVsftpd();
    bool writeVsftpdConfig(const QString& path, uint16_t port);
    QString protocolLog() const;

    Options options_;
    QTemporaryDir root_;
    QTemporaryDir certificates_;
    QProcess process_;
    uint16_t port_ = 0;
    int logins_ = 0;
    QString login_ = QString::fromLatin1(kUser);
    QString password_ = QString::fromLatin1(kPassword);
    QString fingerprint_;
    QString failure_;
    bool unavailable_ = false;
};

// One synchronisation as the studio runs it, with the progress window it
// shows, for the whole-process comparison in publish_peers.sh:
//   bench_publish ftp LOCAL HOST PORT USER PASSWORD REMOTE [TRUSTED]
//   bench_publish local SOURCE DESTINATION
// TRUSTED ("host fingerprint", as a site keeps it) requires explicit TLS and
// trusts that certificate. Exits 1 when the synchronisation failed.
#include <QApplication>
#include <cstdio>

#include "platform/prompts.h"
#include "publish/folder_sync.h"
#include "publish/preview_location.h"
#include "publishui/studio_publish_ui.h"

namespace {

// What the studio would say in a message box goes to the error output, so
// that a failed run says why; questions are answered No.
class PrintedPrompts : public Prompts {
public:
    int message(QWidget*, const QString& text, const QString&, Icon, Buttons) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return No;
    }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString browseFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrintedPrompts prompts;
    Prompts::install(&prompts);
    const QStringList args = app.arguments();
    StudioPublishUi ui;
    bool ok = false;
    if ((args.size() == 8 || args.size() == 9) && args[1] == "ftp") {
        FtpAccess access;
        access.host = args[3];
        access.port = args[4].toInt();
        access.login = args[5];
        access.password = args[6];
        access.requireTls = args.size() == 9;
        access.trustedCertificate = args.value(8);
        ok = SyncFtp(ui, args[2], QStringLiteral("/"), args[7], access, true);
    } else if (args.size() == 4 && args[1] == "local") {
        ok = SyncFolders(ui, args[2], args[3], true);
    } else {
        std::fprintf(stderr, "usage: bench_publish ftp LOCAL HOST PORT USER PASSWORD REMOTE [TRUSTED] | "
                             "local SOURCE DESTINATION\n");
        return 2;
    }
    return ok ? 0 : 1;
}

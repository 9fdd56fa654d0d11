// Times one synchronisation for the peer comparison in publish_peers.sh:
//   bench_publish ftp LOCAL HOST PORT USER PASSWORD REMOTE
//   bench_publish local SOURCE DESTINATION
// Prints the wall time in milliseconds; exits 1 when the synchronisation failed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "publish/folder_sync.h"
#include "publish/preview_location.h"
#include "publish/publish_ui.h"

namespace {

// No windows: a benchmark measures the work, not the drawing.
class SilentUi : public PublishUi {
public:
    bool Countdown(const QString&, int) override { return false; }
    std::unique_ptr<SyncProgress> OpenProgress() override { return nullptr; }
    void SetBusy(bool) override {}
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    SilentUi ui;
    QElapsedTimer clock;
    bool ok = false;
    if (args.size() == 8 && args[1] == "ftp") {
        FtpAccess access;
        access.host = args[3];
        access.port = args[4].toInt();
        access.login = args[5];
        access.password = args[6];
        clock.start();
        ok = SyncFtp(ui, args[2], QStringLiteral("/"), args[7], access, false);
    } else if (args.size() == 4 && args[1] == "local") {
        clock.start();
        ok = SyncFolders(ui, args[2], args[3], false);
    } else {
        std::fprintf(stderr, "usage: bench_publish ftp LOCAL HOST PORT USER PASSWORD REMOTE | local SOURCE DESTINATION\n");
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(clock.elapsed()));
    return ok ? 0 : 1;
}

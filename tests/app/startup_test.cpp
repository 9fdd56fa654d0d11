#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "core/settings_store.h"
#include "platform/environment.h"
#include "platform/registry_hive.h"
#include "support/temp_home.h"

namespace {

// Runs the studio in the test's home until it has shown its window and quit;
// what it wrote to its error output goes to `errors`.
int runStudio(const TempHome& home, const QProcessEnvironment& extra = {}, QByteArray* errors = nullptr) {
    QProcess studio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert(extra);
    studio.setProcessEnvironment(environment);
    studio.start(QStringLiteral(QUORVANE_BIN_DIR "/quorvane"),
                 {"--screenshot", home.file("shot.png")});
    if (!studio.waitForFinished(60000)) return -1;
    if (errors) *errors = studio.readAllStandardError();
    return studio.exitCode();
}

}  // namespace

TEST(Startup, ACleanRunInAnEmptyHomeStoresTheExitValues) {
    TempHome home;
    // No browsers on this desktop: none is discovered for the button.
    ScopedVariable dataDirs("XDG_DATA_DIRS", home.file("system"));
    ASSERT_EQ(runStudio(home), 0);
    EXPECT_TRUE(QFileInfo::exists(home.file("shot.png")));
    RegistryHive hive(Environment::registryFilePath());
    const QString settings = sectionPath(kSettingsSection);
    const std::pair<const char*, uint32_t> exitValues[] = {
        {"Show design view", 1}, {"Nominator", 1},        {"Denominator", 2},
        {"Child maximized", 1},  {"Active child left", 0}, {"Active child top", 0},
        {"Active child right", 400}, {"Active child bottom", 400}};
    for (const auto& [name, value] : exitValues) EXPECT_EQ(hive.readDword(settings, name), value) << name;
    EXPECT_EQ(hive.readString(settings, "Selected Button Browser"), QByteArray(""));
    EXPECT_FALSE(hive.readDword(settings, "Editing item")) << "preferences are written only on OK";
}

TEST(Startup, ABrokenSettingsFileIsKeptAsideAndTheStudioStarts) {
    TempHome home;
    QDir().mkpath(Environment::settingsFolder());
    QFile file(Environment::registryFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a registry file\n");
    file.close();
    ASSERT_EQ(runStudio(home), 0);
    EXPECT_EQ(QDir(Environment::settingsFolder()).entryList({"registry.reg.broken-*"}).size(), 1);
    RegistryHive hive(Environment::registryFilePath());
    EXPECT_EQ(hive.readDword(sectionPath(kSettingsSection), "Denominator"), 2u);
}

// libcurl and OpenSSL, with the libraries they bring, are loaded by the first
// connection to a server, never by start-up (the dynamic loader lists every
// library it loads).
TEST(Startup, LoadsNoInternetLibrary) {
    TempHome home;
    QProcessEnvironment loaderReport;
    loaderReport.insert("LD_DEBUG", "files");
    QByteArray errors;
    ASSERT_EQ(runStudio(home, loaderReport, &errors), 0);
    ASSERT_TRUE(errors.contains("file=libQt6Widgets.so.6")) << "the loader's report is there";
    for (const char* library : {"libcurl.so", "libssl.so", "libgnutls.so"})
        EXPECT_FALSE(errors.contains(QByteArray("file=") + library)) << library;
}

// Without a display the studio says so in one line and exits with 1, instead
// of Qt's abort.
TEST(Startup, WithoutADisplayItSaysSoInOneLine) {
    TempHome home;
    const struct {
        const char* display;
        const char* error;
    } cases[] = {
        {nullptr, "quorvane: cannot open a display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        {":4999", "quorvane: cannot open a display (DISPLAY=:4999 WAYLAND_DISPLAY=)\n"},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(variable);
        if (c.display) environment.insert("DISPLAY", c.display);
        QProcess studio;
        studio.setProcessEnvironment(environment);
        studio.start(QStringLiteral(QUORVANE_BIN_DIR "/quorvane"), {home.file("page.html")});
        ASSERT_TRUE(studio.waitForFinished(60000));
        EXPECT_EQ(studio.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(studio.exitCode(), 1);
        EXPECT_EQ(QString::fromLocal8Bit(studio.readAllStandardError()), c.error);
    }
}

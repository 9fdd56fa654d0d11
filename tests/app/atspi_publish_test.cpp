// Publishing's progress window over a real accessibility bus: what it says
// while a file travels is read as a screen reader reads it, and its Cancel is
// pressed as one presses it. Needs an X desktop: scripts/run-desktop-tests runs it.
#include <gtest/gtest.h>

#include "../publish/ftp_server.h"
#include "../publish/publish_fixture.h"
#include "core/settings_store.h"
#include "sites/sites.h"
#include "support/atspi_studio.h"
#include "support/temp_home.h"

namespace {

TEST(PublishingOnTheBus, TheProgressWindowTellsWhichFileTravelsAndCancels) {
    if (const QString reason = AtspiStudio::unavailable(); !reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
    TempHome home;
    AtspiStudio studio;
    ASSERT_TRUE(studio.problem().isEmpty()) << studio.problem().toStdString();
    // Slow enough that the file is still on its way while the window is read.
    TestFtpServer server({.trickleBytesPerSecond = 16 * 1024});
    ASSERT_TRUE(server.started());
    writeFile(home.file("Site/index.html"), "home");
    writeFile(home.file("Site/big.bin"), QByteArray(8 * 1024 * 1024, 'b'));
    {
        CZDKSettings settings;
        CZDKSites sites{settings.siteName};
        ASSERT_TRUE(sites.AddSite(ftpSiteOf(server, "Shop", home.file("Site"), "http://shop.example")));
        ASSERT_TRUE(sites.SetSiteName("Shop"));
    }
    ASSERT_TRUE(studio.start({home.file("Site/index.html")}));
    std::optional<AtspiNode> command;
    ASSERT_TRUE(BecomesTrue([&] {
        return (command = studio.find(studio.application(), "Update Testing Server", "menu item")).has_value();
    }));
    studio.doAction(*command, "Press");

    std::optional<AtspiNode> status;
    ASSERT_TRUE(BecomesTrue([&] {
        status = studio.findIf(studio.application(), [&](const AtspiNode& node) {
            return studio.name(node).startsWith("Sending /www/big.bin\n");
        });
        return status.has_value();
    }));
    EXPECT_TRUE(studio.name(*status).contains(" KB sent")) << studio.name(*status).toStdString();
    EXPECT_TRUE(studio.has(*status, AtspiState::Showing));

    const std::optional<AtspiNode> cancel = studio.find(studio.application(), "Cancel", "push button");
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(studio.doAction(*cancel, "Press"));
    EXPECT_TRUE(BecomesTrue([&] { return !studio.find(studio.application(), "Cancel", "push button"); }));
    EXPECT_NE(readFile(server.root() + "www/big.bin").size(), 8 * 1024 * 1024);
}

}  // namespace

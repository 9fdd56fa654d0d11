#include "views/page_printing.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "core/settings_store.h"
#include "platform/registry_hive.h"
#include "support/temp_home.h"

namespace {

// Margins are kept as whole numbers in the locale's units: hundredths of a
// millimetre in metric locales, thousandths of an inch elsewhere.
TEST(PageSetupMargins, StoredInTheLocalesUnits) {
    struct Case {
        QLocale locale;
        uint32_t left;
    } cases[] = {{QLocale(QLocale::German, QLocale::Germany), 2540},
                 {QLocale(QLocale::English, QLocale::UnitedStates), 1000}};
    const QLocale saved;
    for (const Case& c : cases) {
        TempHome home;
        QLocale::setDefault(c.locale);
        PagePrinting::StoreMargins(QMarginsF(25.4, 10, 12.7, 5.08));
        const QString section = sectionPath(QStringLiteral("PageSetup"));
        EXPECT_EQ(RegistryHive::instance().readDword(section, "LeftMargin"), c.left);
        const QMarginsF read = PagePrinting::StoredMargins();
        EXPECT_NEAR(read.left(), 25.4, 0.01);
        EXPECT_NEAR(read.top(), 10, 0.01);
        EXPECT_NEAR(read.right(), 12.7, 0.01);
        EXPECT_NEAR(read.bottom(), 5.08, 0.01);
    }
    QLocale::setDefault(saved);
}

}  // namespace

#include <gtest/gtest.h>

#include "platform/registry_hive.h"
#include "support/temp_home.h"

TEST(RegistryHive, RoundTripsTheThreeTypes) {
    TempHome home;
    const QString key = QStringLiteral("Software\\Test");
    const QByteArray withZeros("a\0b\0\0c", 6);
    {
        RegistryHive hive(home.file("hive.reg"));
        EXPECT_TRUE(hive.writeDword(key, "n", 0xfffffffeu));
        EXPECT_TRUE(hive.writeString(key, "s", withZeros));
        EXPECT_TRUE(hive.writeBinary(key, "b", QByteArray("\x01\xff", 2)));
    }
    RegistryHive reread(home.file("hive.reg"));
    EXPECT_EQ(reread.readDword(key, "N"), 0xfffffffeu);
    EXPECT_EQ(reread.readString(key, "s"), withZeros);
    EXPECT_EQ(reread.readBinary(key, "b"), QByteArray("\x01\xff", 2));
}

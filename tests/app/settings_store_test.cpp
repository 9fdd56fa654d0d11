#include <gtest/gtest.h>

#include "app/settings_store.h"

TEST(Settings, LineBreakForEachStoredValue) {
    CZDKSettings settings;
    const std::pair<int, QByteArray> cases[] = {{0, "\r\n"}, {1, "\r"}, {2, "\n"}, {5, ""}};
    for (const auto& [stored, expected] : cases) {
        settings.returnCaretType.setValue(stored);
        EXPECT_EQ(settings.GetLineBreak(), expected) << stored;
    }
}

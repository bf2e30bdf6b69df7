/*
 * Draws 64 GUIDs and checks each for version 4 in the top bits of Data3 and bits 10 at the top of
 * Data4[0], and that all 64 differ.
 */
#include "platform/guid.h"

#include <cstring>
#include <set>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

TEST(GuidTest, NewGuidsAreRandomVersion4WithTheStandardVariant) {
    std::set<GuidBytes> seen;
    for (int i = 0; i < 64; ++i) {
        auto guid = CreateGuid();
        ASSERT_TRUE(guid);
        uint16_t data3;
        // memcpy reads the field in host byte order.
        std::memcpy(&data3, guid->data() + 6, sizeof data3);  // Data3 as the GUID record holds it
        EXPECT_EQ(data3 >> 12, 4);
        EXPECT_EQ((*guid)[8] & 0xC0, 0x80);  // Data4[0]
        seen.insert(*guid);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace korvo::platform

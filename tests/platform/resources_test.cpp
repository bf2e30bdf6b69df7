/*
 * Checks that a ResourceRegistration defined at namespace scope makes its bytes findable by number
 * through FindResource, and that an unregistered number finds an empty span.
 */
#include "platform/resources.h"

#include <array>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

constexpr std::array<uint8_t, 5> kImage = {0xC2, 0x00, 0x01, 0x02, 0xFF};
constexpr std::array<uint8_t, 1> kOther = {7};

const ResourceRegistration kRegistered{9001, kImage};
// Constructed after kRegistered in the same file; the test below still expects kImage, so for a
// repeated number the earlier registration is the one found.
const ResourceRegistration kSameNumberLater{9001, kOther};

TEST(ResourcesTest, FindsTheImageRegisteredUnderANumber) {
    std::span<const uint8_t> found = FindResource(9001);
    // The data pointers are compared, so the span refers to the registered array itself.
    EXPECT_EQ(found.data(), kImage.data());
    EXPECT_EQ(found.size(), kImage.size());
}

TEST(ResourcesTest, AnUnknownNumberFindsNothing) { EXPECT_TRUE(FindResource(9002).empty()); }

}  // namespace
}  // namespace korvo::platform

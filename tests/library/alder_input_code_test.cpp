// The Alder's decoder input codes by signal kind, connector, sync and board variant.
#include "models/alder.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using korvo::AlderInputCode;

TEST(AlderInputCodes, ConnectorsAndSignalKinds) {
    // A code of nullopt means the combination has none.
    struct Case {
        int32_t videoType, connector;
        bool separateSync;
        uint32_t variant;
        std::optional<uint32_t> code;
    };
    // For example, RGB (2) on connector 1 with variant 2 gives 0x85, or 0xCD with separate sync;
    // connectors -1 and 9 and video type 5 give none, as does composite on connector 3 with
    // variant 3.
    const Case cases[] = {
        {0, 8, false, 2, 0x0A},          {1, 6, false, 2, std::nullopt}, {2, 1, false, 2, 0x85},
        {2, 1, true, 2, 0xCD},           {3, 2, true, 2, 0xDE},          {4, 3, false, 1, 0x04},
        {0, 2, false, 3, 0x08},          {0, 3, false, 3, std::nullopt}, {1, 0, false, 3, 0x54},
        {2, 3, false, 2, std::nullopt},  {5, 0, false, 2, std::nullopt}, {0, 9, false, 2, std::nullopt},
        {0, -1, false, 2, std::nullopt},
    };
    for (const Case &c : cases) {
        // Names the failing case as videoType/connector/variant.
        SCOPED_TRACE(std::to_string(c.videoType) + "/" + std::to_string(c.connector) + "/" + std::to_string(c.variant));
        EXPECT_EQ(AlderInputCode(c.videoType, c.connector, c.separateSync, c.variant), c.code);
    }
}

}  // namespace

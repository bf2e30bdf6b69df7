// The kernel-streaming channel classes against the emulator played as capture filters: which
// filter a board index binds, raw requests as properties, the named values and the common
// buffer of each driver generation.
#include "driver/ks32.h"
#include "driver/ks64.h"
#include "emulator_process.h"

#include <korvo_wire/requests.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace korvo;
using korvo::test::RunningEmulator;

struct Route {
    const char *driver;
    std::function<IKernelInterface2 *()> make;
};

const Route kRoutes[] = {
    {"ks64", [] { return static_cast<IKernelInterface2 *>(new CDM642Ks64); }},
    {"ks32", [] { return static_cast<IKernelInterface2 *>(new CDM642Ks); }},
};

ComPtr<IKernelInterface2> Channel(const Route &route) { return ComPtr<IKernelInterface2>::Share(route.make()); }

// Another device of the capture category: an endpoint nobody serves, listed before board 1.
void AddForeignFilter(const RunningEmulator &emulator) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = emulator.EndpointPath("ks-0@usb#vid_046d&pid_0825#5&1f0a&0&2");
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    close(fd);  // the name stays; connecting to it is refused
}

TEST(KsChannel, ABoardIndexCountsOnlyTheBoardsOfTheCategory) {
    for (const Route &route : kRoutes) {
        SCOPED_TRACE(route.driver);
        RunningEmulator emulator({"--boards", "alder:2,alder:2", "--driver", route.driver});
        AddForeignFilter(emulator);
        auto first = Channel(route), second = Channel(route), third = Channel(route);
        ASSERT_EQ(first->Open(0), S_OK);
        ASSERT_EQ(second->Open(1), S_OK) << "the foreign filter between the boards is not board 1";
        EXPECT_EQ(third->Open(2), E_FAIL);
        // Two different boards: what one's DSP memory holds the other's does not.
        const uint32_t address = 0x80100000, marks[] = {0x11111111, 0x22222222};
        ASSERT_EQ(first->WriteMemory(address, &marks[0], 4), S_OK);
        ASSERT_EQ(second->WriteMemory(address, &marks[1], 4), S_OK);
        uint32_t seen = 0;
        ASSERT_EQ(first->ReadMemory(address, &seen, 4), S_OK);
        EXPECT_EQ(seen, marks[0]);
    }
}

TEST(KsChannel, ARawRequestIsThePropertyOfItsCodeInTheClassesSet) {
    RunningEmulator emulator({"--boards", "alder:2", "--driver", "ks64"});
    auto channel = Channel(kRoutes[0]);
    ASSERT_EQ(channel->Open(0), S_OK);
    // Board 0's DSP sits on bus 3: its vendor and device come back through the property.
    wire::PciConfigRecord record{3, 0, 0, 0, 0, {}};
    uint32_t size = sizeof record;
    ASSERT_EQ(channel->DeviceControl(wire::IOCTL_DM642_READ_PCI_CONFIG, &record, &size), S_OK);
    EXPECT_EQ(size, sizeof record);
    EXPECT_EQ(record.value, 0x9065104Cu);
    // The 32-bit driver's set has no such property.
    RunningEmulator other({"--boards", "alder:2", "--driver", "ks32"});
    auto channel32 = Channel(kRoutes[1]);
    ASSERT_EQ(channel32->Open(0), S_OK);
    size = sizeof record;
    EXPECT_LT(channel32->DeviceControl(wire::IOCTL_DM642_READ_PCI_CONFIG, &record, &size), 0);
}

TEST(KsChannel, NamedValuesTravelInEachGenerationsRecord) {
    for (const Route &route : kRoutes) {
        SCOPED_TRACE(route.driver);
        RunningEmulator emulator({"--boards", "alder:2", "--driver", route.driver});
        auto channel = Channel(route);
        ASSERT_EQ(channel->Open(0), S_OK);
        ASSERT_EQ(channel->SetDwordValue(u"Gain", 0x1234), S_OK);
        uint32_t gain = 0;
        ASSERT_EQ(channel->GetDwordValue(u"Gain", &gain), S_OK);
        EXPECT_EQ(gain, 0x1234u);
        uint32_t type = 0, size = 8;
        uint64_t boot = 0;
        ASSERT_EQ(channel->GetValue(wire::kBootIdValueName, &type, &boot, &size), S_OK);
        EXPECT_EQ(type, wire::kValueTypeQword);
        EXPECT_EQ(size, 8u);
        EXPECT_NE(channel->SetValue(wire::kBootIdValueName, type, &boot, size), S_OK);
    }
}

TEST(KsChannel, TheCommonBufferIsTheMappingRecordsAndNoneBeforeTheMap) {
    RunningEmulator emulator({"--boards", "alder:2", "--driver", "ks64"});
    auto channel = Channel(kRoutes[0]);
    uint32_t physical = 0, length = 0, count = 1;
    void *user = nullptr;
    EXPECT_EQ(channel->GetCommonBuffers(&physical, &user, &length, &count), E_FAIL);
    ASSERT_EQ(channel->Open(0), S_OK);
    ASSERT_EQ(channel->GetCommonBuffers(&physical, &user, &length, &count), S_OK);
    EXPECT_EQ(count, 1u);
    ASSERT_NE(user, nullptr);
    EXPECT_GT(length, 0u);
    static_cast<uint8_t *>(user)[length - 1] = 0x5A;  // mapped over its whole length
    // The 32-bit driver's filter lists no buffers.
    auto channel32 = Channel(kRoutes[1]);
    count = 1;
    EXPECT_EQ(channel32->GetCommonBuffers(&physical, &user, &length, &count), E_NOTIMPL);
}

}  // namespace

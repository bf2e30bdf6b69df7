// The exports as an application sees them on a machine without boards.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

bool operator==(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// In C++ the public IUnknown is an abstract class; an application object derives from it.
class AppObject final : public IUnknown {
public:
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        if (!object) return KV_E_POINTER;
        if (iid == IID_IUnknown) {
            *object = this;
            AddRef();
            return KV_S_OK;
        }
        *object = nullptr;
        return KV_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    uint32_t refs = 1;
};

class NoBoards : public ::testing::Test {
protected:
    void SetUp() override { setenv("KORVO_RUNTIME_DIR", empty.Path().c_str(), 1); }
    korvo::test::TempDir empty;
};

TEST_F(NoBoards, HandlesAreIssuedInOrderFromTheFirst) {
    AppObject object;
    KvHandle first = kvCreateHandle(&object);
    KvHandle device = kvOpenDevice(&KVDEVICE_SYSTEM, 0);
    KvHandle third = kvCreateHandle(&object);
    EXPECT_EQ(first, 0x80000001u);
    EXPECT_EQ(device, 0x80000002u);
    EXPECT_EQ(third, 0x80000003u);
    kvDeleteHandle(first);
    kvDeleteHandle(third);
    kvCloseDevice(device);
}

TEST_F(NoBoards, CreateAndDeleteHandleBalanceTheReferenceCount) {
    AppObject object;
    KvHandle handle = kvCreateHandle(&object);
    EXPECT_EQ(object.refs, 2u);
    kvDeleteHandle(handle);
    EXPECT_EQ(object.refs, 1u);
    kvDeleteHandle(handle);  // a second delete does nothing
    kvDeleteHandle(0);
    EXPECT_EQ(object.refs, 1u);
}

TEST_F(NoBoards, GetInterfaceFromHandleAnswersRawResults) {
    AppObject object;
    KvHandle handle = kvCreateHandle(&object);
    void *out = nullptr;
    EXPECT_EQ(kvGetInterfaceFromHandle(0, &IID_IUnknown, &out), KV_E_FAIL);
    EXPECT_EQ(kvGetInterfaceFromHandle(handle, &IID_IUnknown, nullptr), KV_E_POINTER);
    EXPECT_EQ(kvGetInterfaceFromHandle(handle, &IID_IBaseDevice, &out), KV_E_NOINTERFACE);
    EXPECT_EQ(kvGetInterfaceFromHandle(handle, &IID_IUnknown, &out), KV_S_OK);
    EXPECT_EQ(out, &object);
    EXPECT_EQ(object.refs, 3u);  // the caller owns the reference it got
    static_cast<IUnknown *>(out)->Release();
    kvDeleteHandle(handle);
    EXPECT_EQ(kvGetInterfaceFromHandle(handle, &IID_IUnknown, &out), KV_E_FAIL);
}

TEST_F(NoBoards, VersionInfo) {
    EXPECT_EQ(kvGetVersionInfo(nullptr), -1);
    KvVersionInfo info;
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(kvGetVersionInfo(&info), 0);
    EXPECT_EQ(info.version, 0x00090001u);
    EXPECT_EQ(info.build, 0x01E1000Cu);
    for (uint8_t byte : info.reserved) EXPECT_EQ(byte, 0);
}

TEST_F(NoBoards, DebugSwitchReturnsWhatItWasGiven) {
    int token;
    EXPECT_EQ(kvEnableDebugPrint(&token, nullptr), &token);
    EXPECT_EQ(kvEnableDebugPrint(nullptr, &token), nullptr);
}

TEST_F(NoBoards, EnumerationListsFourModelsWithNoBoards) {
    const GUID *expected[] = {&KVDEVICE_ALDER, &KVDEVICE_BIRCH, &KVDEVICE_CEDAR, &KVDEVICE_BIRCHHD};
    const char16_t *names[] = {u"Alder", u"Birch", u"Cedar", u"Birch HD"};
    int cursor = 0;
    for (int i = 0; i < 4; ++i) {
        KvDeviceRecord record{};
        ASSERT_EQ(kvEnumDevices(&cursor, &record), 0);
        EXPECT_TRUE(record.deviceType == *expected[i]);
        EXPECT_EQ(std::u16string(record.name), names[i]);
        EXPECT_EQ(record.boardCount, 0u);
        EXPECT_EQ(cursor, i + 1);
    }
    KvDeviceRecord record{};
    EXPECT_EQ(kvEnumDevicesW(&cursor, &record), 1);
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(kvEnumDevicesA(&cursor, &record), 1);
    EXPECT_EQ(cursor, -1);
}

TEST_F(NoBoards, EnumerationEdgeCases) {
    EXPECT_EQ(kvEnumDevices(nullptr, nullptr), -1);
    int cursor = 2;
    EXPECT_EQ(kvEnumDevices(&cursor, nullptr), 1);
    EXPECT_EQ(cursor, -1);
}

TEST_F(NoBoards, EveryBoardOpenFails) {
    for (const GUID *type : {&KVDEVICE_ALDER, &KVDEVICE_BIRCH, &KVDEVICE_BIRCH_NOTHREAD, &KVDEVICE_CEDAR,
                             &KVDEVICE_BIRCHHD, &KVDEVICE_ANY}) {
        EXPECT_EQ(kvOpenDevice(type, 0), 0u);
        KvHardwareInfo info{};
        EXPECT_EQ(kvQueryHardwareInfo(type, 0, &info), -1);
    }
    EXPECT_EQ(kvOpenDevice(nullptr, 0), 0u);
    const GUID unknown = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(kvOpenDevice(&unknown, 0), 0u);
}

TEST_F(NoBoards, SystemDeviceOpensAndAnswersOnlyWhatItHas) {
    KvHandle device = kvOpenDevice(&KVDEVICE_SYSTEM, 0);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(kvCapture(device, 1), -1);
    EXPECT_EQ(kvGetCaptureStatus(device, nullptr), -1);  // no IBaseDevice6
    uint32_t status = 0;
    EXPECT_EQ(kvGetVideoStatus(device, &status), -1);
    KvHardwareInfo info{};
    info.size = KV_HARDWARE_INFO_SIZE;
    EXPECT_EQ(kvGetHardwareInfo(device, &info), -1);
    EXPECT_EQ(kvCloseDevice(device), 0);
    EXPECT_EQ(kvCloseDevice(device), -1);
    EXPECT_EQ(kvCloseDevice(0), -1);
}

TEST_F(NoBoards, HardwareInfoWithAWrongSizeLeavesTheRecordAlone) {
    KvHandle device = kvOpenDevice(&KVDEVICE_SYSTEM, 0);
    KvHardwareInfo info;
    std::memset(&info, 0x5A, sizeof info);
    info.size = 0;
    EXPECT_EQ(kvGetHardwareInfo(device, &info), -1);
    EXPECT_EQ(info.serialNumber, 0x5A5A5A5Au);
    EXPECT_EQ(kvGetHardwareInfo(device, nullptr), -1);
    kvCloseDevice(device);
}

TEST_F(NoBoards, OpenExWrapsTheCallersObjectOnlyWithAValidRecord) {
    AppObject object;
    KvOpenExRecord record{};
    record.size = 32;
    record.device = &object;
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_WRAP, &record), 0u);
    EXPECT_EQ(object.refs, 1u);  // untouched
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_WRAP, nullptr), 0u);
    // An object that is not a device: wrapped, then refused, and released again.
    record.size = KV_OPEN_EX_RECORD_SIZE;
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_WRAP, &record), 0u);
    EXPECT_EQ(object.refs, 1u);
}

TEST_F(NoBoards, OpenExWithABoardTypeAndParametersFails) {
    uint32_t parameters[16] = {sizeof parameters};
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_ALDER, parameters), 0u);
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_ALDER, nullptr), 0u);
    EXPECT_EQ(kvOpenDeviceEx(nullptr, parameters), 0u);
}

// The parameters object of kvOpenDeviceEx, as an application writes it.
class OpenParameters final : public IKvOpenParameters {
public:
    explicit OpenParameters(const GUID &type) : type_(type) {}
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        if (iid == IID_IUnknown || iid == IID_IKvOpenParameters) {
            *object = this;
            AddRef();
            return KV_S_OK;
        }
        *object = nullptr;
        return KV_E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    HRESULT GetDeviceType(GUID *type) override {
        *type = type_;
        return KV_S_OK;
    }
    HRESULT GetFlags(uint32_t *flags) override {
        *flags = 1;
        return KV_S_OK;
    }
    HRESULT GetIndex(uint32_t *index) override {
        *index = 0;
        return KV_S_OK;
    }
    uint32_t refs = 1;

private:
    GUID type_;
};

TEST_F(NoBoards, OpenExByParametersAsksTheObjectAndReleasesIt) {
    OpenParameters parameters(KVDEVICE_BIRCH);
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_BY_PARAMETERS, static_cast<IUnknown *>(&parameters)), 0u);
    EXPECT_EQ(parameters.refs, 1u);
    AppObject notParameters;
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_BY_PARAMETERS, &notParameters), 0u);
}

TEST_F(NoBoards, HandlerModulesNeedTheirEntry) {
    EXPECT_EQ(kvRegisterDeviceHandlerA("/nonexistent/handler.so"), -1);
    EXPECT_EQ(kvRegisterDeviceHandlerA(nullptr), -1);
    EXPECT_EQ(kvRegisterDeviceHandlerA("libc.so.6"), -1);  // loads, but has no kvModFxn
    const char invalidUtf8[] = {'\xC3', '\x28', 0};
    EXPECT_EQ(kvRegisterDeviceHandlerA(invalidUtf8), -1);
}

}  // namespace

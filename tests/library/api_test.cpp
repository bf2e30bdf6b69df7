// The exports as an application sees them on a machine without boards, and opening a board
// through a parameters object, which the tests without boards cannot show working.
#include "emulator_process.h"

#include <korvo/korvo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// GUIDs compared byte by byte for the checks in this file.
bool operator==(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// In C++ the public IUnknown is an abstract class; an application object derives from it.
class AppObject final : public IUnknown {
public:
    // Answers IUnknown only, adding a reference as the library expects. refs is public so tests
    // can check the library's AddRef and Release stay balanced; it starts at 1 for the test's own
    // reference, and nothing is ever deleted.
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

// Points the library's runtime directory at an empty temporary directory, which these tests rely
// on to find no boards.
class NoBoards : public ::testing::Test {
protected:
    void SetUp() override { setenv("KORVO_RUNTIME_DIR", empty.Path().c_str(), 1); }
    korvo::test::TempDir empty;
};

// The first handles of a process, whatever they name: a fresh process issues them, since the
// tests before this one (in whatever order they run) have issued handles of their own.
TEST_F(NoBoards, AProcessIssuesHandlesFromTheFirst) {
    // Runs a helper as its own process through popen and reads its first line; pclose answers 0
    // only if the helper exited with 0.
    FILE *program = popen(KORVO_FIRST_HANDLES_PATH, "r");
    ASSERT_NE(program, nullptr);
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, program) != nullptr;
    EXPECT_EQ(pclose(program), 0);
    ASSERT_TRUE(read);
    EXPECT_STREQ(line, "80000001 80000002 80000003\n");
}

// Handles wrapping application objects and device handles come from one counter that rises by one
// per handle.
TEST_F(NoBoards, HandlesAreIssuedInOrderWhateverTheyName) {
    AppObject object;
    KvHandle first = kvCreateHandle(&object);
    KvHandle device = kvOpenDevice(&KVDEVICE_SYSTEM, 0);
    KvHandle third = kvCreateHandle(&object);
    EXPECT_GT(first, 0x80000000u);
    EXPECT_EQ(device, first + 1);
    EXPECT_EQ(third, first + 2);
    kvDeleteHandle(first);
    kvDeleteHandle(third);
    kvCloseDevice(device);
}

// kvCreateHandle takes a reference and kvDeleteHandle gives it back; deleting a dead handle or
// handle 0 changes nothing.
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

// Answers are raw HRESULTs: handle 0 fails, a null output is a pointer error, and an interface the
// object refuses passes its KV_E_NOINTERFACE through. On success the count is 3: the test's, the
// handle's and the caller's.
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
    // Filled with 0xAB so the check below shows the library zeroes the reserved bytes rather than
    // leaving them.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(kvGetVersionInfo(&info), 0);
    EXPECT_EQ(info.version, 0x00090001u);
    EXPECT_EQ(info.build, 0x01E1000Cu);
    for (uint8_t byte : info.reserved) EXPECT_EQ(byte, 0);
}

std::string FileText(const std::string &path) {
    // A missing or unreadable file reads as an empty string.
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The switch is any pointer, never followed; an export with a bad handle says so while it is on.
TEST_F(NoBoards, TheDebugSwitchTurnsTheLibrarysMessagesOnAndOff) {
    // The library's messages go to the file named by KORVO_DEBUG_FILE, here inside this test's
    // temporary directory.
    const std::string file = empty.Path() + "/debug.txt";
    setenv("KORVO_DEBUG_FILE", file.c_str(), 1);
    void *on = reinterpret_cast<void *>(uintptr_t{1});
    const std::string message = "kvSetDeviceInput -- Invalid device handle\n";

    // In both calls the answer equals the first argument.
    EXPECT_EQ(kvEnableDebugPrint(on, nullptr), on);
    EXPECT_EQ(kvSetDeviceInput(0, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0), 0u);
    const std::string whileOn = FileText(file);
    EXPECT_NE(whileOn.find(message), std::string::npos) << whileOn;

    EXPECT_EQ(kvEnableDebugPrint(nullptr, on), nullptr);
    EXPECT_EQ(kvSetDeviceInput(0, &KV_SOURCE_CONFIG_COMPOSITE_NTSC, 0, 0), 0u);
    // Compared against the whole earlier text, so any line written while off fails the check.
    EXPECT_EQ(FileText(file), whileOn) << "nothing more once switched off";
    // Unset so later tests in this process do not write to a directory that goes away.
    unsetenv("KORVO_DEBUG_FILE");
}

// The cursor counts up one per record; after the fourth, both the W and A forms answer 1 and set
// the cursor to -1.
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
    // A null record also ends the enumeration and sets the cursor to -1.
    EXPECT_EQ(kvEnumDevices(&cursor, nullptr), 1);
    EXPECT_EQ(cursor, -1);
}

TEST_F(NoBoards, EveryBoardOpenFails) {
    // Each board type and KVDEVICE_ANY fails to open, and has no hardware info, without boards.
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

// The system device opens, but capture, video status and hardware info are all refused; a second
// close and closing handle 0 answer -1.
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
    // The 0x5A fill shows the record left untouched when the size is wrong.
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
    // 32 is not the record size, so the object is never touched.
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
    // The first word holds the array's byte size, 64.
    uint32_t parameters[16] = {sizeof parameters};
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_ALDER, parameters), 0u);
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_ALDER, nullptr), 0u);
    EXPECT_EQ(kvOpenDeviceEx(nullptr, parameters), 0u);
}

// The parameters object of kvOpenDeviceEx, as an application writes it, noting which of its
// operations the library called; `failing` names one that fails.
class OpenParameters final : public IKvOpenParameters {
public:
    // Records each getter call in order; the one named by failing still writes its output but
    // answers KV_E_FAIL. refs is public so tests can check the library gave its reference back.
    OpenParameters(const GUID &type, uint32_t index, std::string failing = "")
        : type_(type), index_(index), failing_(std::move(failing)) {}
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
        return Called("GetDeviceType");
    }
    HRESULT GetFlags(uint32_t *flags) override {
        *flags = 0;
        return Called("GetFlags");
    }
    HRESULT GetIndex(uint32_t *index) override {
        *index = index_;
        return Called("GetIndex");
    }
    uint32_t refs = 1;
    std::vector<std::string> calls;

private:
    HRESULT Called(const std::string &operation) {
        calls.push_back(operation);
        return operation == failing_ ? KV_E_FAIL : KV_S_OK;
    }
    GUID type_;
    uint32_t index_;
    std::string failing_;
};

TEST_F(NoBoards, OpenExByParametersAsksTheObjectInOrderAndReleasesIt) {
    using Calls = std::vector<std::string>;
    // With no boards the open fails, but only after all three getters ran in this order.
    OpenParameters parameters(KVDEVICE_BIRCH, 0);
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_BY_PARAMETERS, static_cast<IUnknown *>(&parameters)), 0u);  // no board
    EXPECT_EQ(parameters.calls, (Calls{"GetDeviceType", "GetFlags", "GetIndex"}));
    EXPECT_EQ(parameters.refs, 1u);
    // A failing operation ends the open there, and the object is still given back.
    OpenParameters failing(KVDEVICE_BIRCH, 0, "GetFlags");
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_BY_PARAMETERS, static_cast<IUnknown *>(&failing)), 0u);
    EXPECT_EQ(failing.calls, (Calls{"GetDeviceType", "GetFlags"}));
    EXPECT_EQ(failing.refs, 1u);
    // An object without IKvOpenParameters is refused, and its count ends where it started.
    AppObject notParameters;
    EXPECT_EQ(kvOpenDeviceEx(&KVDEVICE_BY_PARAMETERS, &notParameters), 0u);
    EXPECT_EQ(notParameters.refs, 1u);
}

// The board opened is the one of the type and index the object names.
TEST(OpenByParameters, OpensTheBoardTheObjectNames) {
    korvo::test::TempDir home;
    setenv("HOME", home.Path().c_str(), 1);  // the trace dump of the last close goes there
    // Emulator boards 0 to 2: one Alder, then two Birches. Birch index 1 should be emulator board
    // 2.
    korvo::test::RunningEmulator emulator({"--boards", "alder:2,birch:5,birch:5"});
    OpenParameters parameters(KVDEVICE_BIRCH, 1);
    KvHandle device = kvOpenDeviceEx(&KVDEVICE_BY_PARAMETERS, static_cast<IUnknown *>(&parameters));
    ASSERT_NE(device, 0u);
    // The library gave back every reference it took on the parameters object.
    EXPECT_EQ(parameters.refs, 1u);
    EXPECT_EQ(korvo::test::ReadStats(emulator, 2)["running"], 1u) << "the second Birch";
    EXPECT_EQ(korvo::test::ReadStats(emulator, 1)["running"], 0u);
    EXPECT_EQ(korvo::test::ReadStats(emulator, 0)["running"], 0u);
    KvHardwareInfo info{};
    info.size = KV_HARDWARE_INFO_SIZE;
    ASSERT_EQ(kvGetHardwareInfo(device, &info), 0);
    EXPECT_EQ(info.modelCode, 2u);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

TEST_F(NoBoards, HandlerModulesNeedTheirEntry) {
    // Refused in four ways: a missing file, a null path, a library without the kvModFxn entry, and
    // a path that is not valid UTF-8.
    EXPECT_EQ(kvRegisterDeviceHandlerA("/nonexistent/handler.so"), -1);
    EXPECT_EQ(kvRegisterDeviceHandlerA(nullptr), -1);
    EXPECT_EQ(kvRegisterDeviceHandlerA("libc.so.6"), -1);  // loads, but has no kvModFxn
    const char invalidUtf8[] = {'\xC3', '\x28', 0};
    EXPECT_EQ(kvRegisterDeviceHandlerA(invalidUtf8), -1);
}

}  // namespace

// Source configurations: the built-in entries, the public records and their conversions, pipe
// slots, and the selection of a board input through the exports.
#include "debug_capture.h"
#include "core/device_interfaces.h"
#include "core/handle_manager.h"
#include "api/source_table.h"
#include "sources/builtin_source_configs.h"
#include <korvo_base/guid_text.h>
#include "sources/source_config_store.h"

#include <korvo/korvo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace korvo;

constexpr GUID kUnknown = base::GuidLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}");

KvVideoConfig Stored(const GUID &id) {
    auto video = SourceConfigs().Find(id);
    EXPECT_TRUE(video) << base::GuidText(id);
    return video.value_or(KvVideoConfig{});
}

struct BuiltinCase {
    const char *id;
    int32_t configType, width, height, xOffset, yOffset, videoStandard, videoType;
    uint16_t squarePixel, syncOnGreen;
    int32_t depthCode, pixelClock, lineTotal;
    uint32_t flags;
};

TEST(BuiltinSourceConfigs, HoldTheListedValues) {
    const BuiltinCase cases[] = {
        {"{F4DAF767-7AE3-41AE-8496-276716FB9735}", 1, 720, 480, 0, 22, 0, 4, 0, 1, 8, 0, 0, 0},
        {"{8E90BD4D-768B-47BD-91BD-6DC833071E78}", 1, 720, 480, 0, 22, 0, 2, 0, 0, 8, 0, 0, 0},
        {"{515F102B-113B-4443-8EA9-A884D5EE5A7B}", 1, 720, 480, 0, 22, 0, 3, 0, 1, 8, 0, 0, 0},
        {"{9C4E38E8-FF64-4066-82D0-88709C0C6853}", 1, 640, 480, 0, 22, 0, 0, 1, 1, 8, 0, 0, 0},
        {"{F7F35E81-6ED1-4CB5-90D6-3DB2CAAF7EA6}", 1, 768, 576, 0, 22, 1, 3, 1, 1, 8, 0, 0, 0},
        {"{932E402D-8DC3-4F8D-8BCB-A8ADA653FA9B}", 1, 720, 576, 0, 22, 4, 3, 0, 1, 8, 0, 0, 0},
        {"{AB38FD9B-3976-492F-84FF-A1AF51EE6135}", 1, 768, 576, 0, 22, 4, 2, 1, 1, 8, 0, 0, 0},
        {"{7091D64E-1D67-4625-A011-BC875988349A}", 1, 720, 480, 0, 22, 0, 4, 0, 1, 10, 0, 0, 0},
        {"{F8CEAC02-BC6B-406F-BDC6-D932E8A7ADE7}", 1, 768, 576, 0, 22, 1, 3, 1, 1, 10, 0, 0, 0},
        {"{0E9724E3-2900-42A8-8B96-C648454104E6}", 1, 720, 480, 0, 0, 2, 3, 0, 0, 0, 0, 0, 0},
        {"{71536191-CCAE-4476-A367-59F6B19059F5}", 1, 720, 576, 0, 0, 2, 3, 0, 0, 0, 0, 0, 0},
        {"{3D463023-20A2-4192-BEF1-D01C21E00709}", 1, 1280, 720, 304, 26, 2, 3, 0, 0, 0, 74250000, 1650, 0},
        {"{8CA7A0B7-4FFB-43C3-85C0-2D74AF7E5F6F}", 1, 1920, 1080, 238, 21, 2, 3, 0, 0, 0, 74250000, 2200, 4},
        {"{846397AB-0649-4601-89BE-D00814878D76}", 1, -1, -1, 238, 21, 2, 3, 0, 0, 0, 74250000, 2200, 0},
        {"{C177C941-79CE-4714-842F-882524FFB4C8}", 2, -1, -1, 238, 21, 2, 2, 0, 0, 0, 74250000, 2200, 0},
        {"{920F5889-9188-4F1F-BF3F-E7A2D7B185AD}", 2, -1, -1, 238, 21, 2, 2, 0, 0, 0, 74250000, 2200, 0x40},
        {"{24E401D6-951D-41B2-A5AE-D3A14593FF69}", 1, -1, -1, 238, 21, 2, 2, 0, 0, 0, 74250000, 2200, 0},
        {"{E56F3A21-A1AC-4884-B744-AD69E6667EBE}", 2, -1, -1, 238, 21, 5, 2, 0, 0, 0, 74250000, 2200, 0},
        {"{BFBE7F7A-20B8-493E-80E6-527052C35F56}", 2, -1, -1, 238, 21, 5, 2, 0, 0, 10, 74250000, 2200, 0},
    };
    for (const BuiltinCase &c : cases) {
        SCOPED_TRACE(c.id);
        KvVideoConfig v = Stored(*base::ParseGuid(c.id));
        EXPECT_EQ(v.configType, c.configType);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.xOffset, c.xOffset);
        EXPECT_EQ(v.yOffset, c.yOffset);
        EXPECT_EQ(v.videoStandard, c.videoStandard);
        EXPECT_EQ(v.videoType, c.videoType);
        EXPECT_EQ(v.squarePixel, c.squarePixel);
        EXPECT_EQ(v.syncOnGreen, c.syncOnGreen);
        EXPECT_EQ(v.depthCode, c.depthCode);
        EXPECT_EQ(v.pixelClock, c.pixelClock);
        EXPECT_EQ(v.lineTotal, c.lineTotal);
        EXPECT_EQ(v.Flags, c.flags);
        bool analog = c.pixelClock == 0 && c.yOffset == 22;
        EXPECT_EQ(v.cameraControlDirection, analog ? 15 : 0);
        EXPECT_EQ(v.cameraControlDefault, analog ? 15 : 0);
    }
}

TEST(BuiltinSourceConfigs, AreSixtyFourDistinctIdentifiers) {
    auto builtins = BuiltinSourceConfigs();
    ASSERT_EQ(builtins.size(), 64u);
    std::set<GUID> ids;
    for (const BuiltinSourceConfig &b : builtins) ids.insert(b.id);
    EXPECT_EQ(ids.size(), 64u);
    EXPECT_EQ(ids.count(KVSOURCECONFIG_CURRENT), 0u);
}

KvSourceConfig Filled(int32_t configType) {
    KvSourceConfig c{};
    c.configType = configType;
    c.xOffset = 11;
    c.yOffset = 12;
    c.width = 640;
    c.height = 480;
    c.cameraLinkMode = 3;
    c.pixelClock = 40000000;
    c.bayerMode = 2;
    c.cameraControlDirection = 0x0C;
    c.cameraControlDefault = 0x05;
    c.ignoreValidFlags = 0x03;
    c.videoStandard = 0xFFFF;
    c.videoType = 2;
    c.squarePixel = 1;
    c.syncOnGreen = 1;
    c.Flags = 0x80000004;
    c.roiLeft = 1, c.roiTop = 2, c.roiRight = 3, c.roiBottom = 4;
    std::memset(c.reserved, 0xAB, sizeof c.reserved);
    return c;
}

TEST(SourceConfigs, PublicRecordRoundTripKeepsAnalogFieldsOnlyForAnalogTypes) {
    for (int32_t type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        const KvSourceConfig given = Filled(type);
        GUID id{};
        ASSERT_EQ(kvCreateSourceConfiguration(&given, &id), 0);

        KvVideoConfig wire = Stored(id);
        bool analog = type == 1 || type == 2;
        EXPECT_EQ(wire.videoStandard, analog ? 0xFFFF : 0);  // widened without sign
        EXPECT_EQ(wire.roiRight, 3);
        EXPECT_EQ(wire.depthCode, 0);

        KvSourceConfig back;
        std::memset(&back, 0xCD, sizeof back);
        ASSERT_EQ(kvGetSourceConfiguration(&id, &back), 0);
        KvSourceConfig expected = given;
        if (!analog) {
            expected.xOffset = expected.yOffset = expected.videoType = 0;
            expected.videoStandard = expected.squarePixel = expected.syncOnGreen = 0;
        }
        expected.roiLeft = expected.roiTop = expected.roiRight = expected.roiBottom = 0;
        std::memset(expected.reserved, 0, sizeof expected.reserved);
        EXPECT_EQ(std::memcmp(&back, &expected, sizeof back), 0);
        EXPECT_EQ(kvDeleteSourceConfiguration(&id), 0);
    }
}

TEST(SourceConfigs, ExtendedRecordNeedsItsFormatAndMakesAnAnalogStandardTwoRecord) {
    KvSourceConfigEx ex{};
    ex.lineTotal = 2200;
    ex.width = 1920, ex.height = 1080, ex.xOffset = 238, ex.yOffset = 21;
    ex.pixelClock = 74250000, ex.videoType = 3, ex.Flags = 4;
    GUID id = kUnknown;
    EXPECT_EQ(kvCreateSourceConfigurationEx(&ex, &id), -1);
    EXPECT_EQ(id, kUnknown);

    ex.format = KVSOURCECONFIGEX_FORMAT;
    ASSERT_EQ(kvCreateSourceConfigurationEx(&ex, &id), 0);
    KvVideoConfig expected{};
    expected.configType = 1, expected.videoStandard = 2, expected.lineTotal = 2200;
    expected.width = 1920, expected.height = 1080, expected.xOffset = 238, expected.yOffset = 21;
    expected.pixelClock = 74250000, expected.videoType = 3, expected.Flags = 4;
    KvVideoConfig wire = Stored(id);
    EXPECT_EQ(std::memcmp(&wire, &expected, sizeof wire), 0);
    EXPECT_EQ(kvDeleteSourceConfiguration(&id), 0);
}

TEST(SourceConfigs, UnknownIdentifiersAndNullPointersFail) {
    KvSourceConfig config = Filled(1);
    GUID id{}, pipe{};
    uint32_t block[56] = {sizeof block};
    EXPECT_EQ(kvCreateSourceConfiguration(nullptr, &id), -1);
    EXPECT_EQ(kvCreateSourceConfiguration(&config, nullptr), -1);
    EXPECT_EQ(kvCreateSourceConfigurationEx(nullptr, &id), -1);
    EXPECT_EQ(kvGetSourceConfiguration(&kUnknown, nullptr), -1);
    EXPECT_EQ(kvGetSourceConfiguration(&kUnknown, &config), -1);
    KvSourceConfig zero{};
    EXPECT_EQ(std::memcmp(&config, &zero, sizeof config), 0);
    EXPECT_EQ(kvDeleteSourceConfiguration(nullptr), -1);
    EXPECT_EQ(kvDeleteSourceConfiguration(&kUnknown), -1);
    EXPECT_EQ(kvGetSourceConfigurationPipe(&kUnknown, 0, &pipe, block), -1);
    EXPECT_EQ(kvSetSourceConfigurationPipe(&kUnknown, 0, &pipe, block), -1);
}

TEST(SourceConfigs, DeletingTwiceFailsAndAnEarlierDuplicateAnswersFirst) {
    KvVideoConfig first{}, second{};
    first.width = 100;
    second.width = 200;
    SourceConfigs().Add(kUnknown, first);
    SourceConfigs().Add(kUnknown, second);
    EXPECT_EQ(Stored(kUnknown).width, 100);
    EXPECT_EQ(kvDeleteSourceConfiguration(&kUnknown), 0);
    EXPECT_EQ(Stored(kUnknown).width, 200);
    EXPECT_EQ(kvDeleteSourceConfiguration(&kUnknown), 0);
    EXPECT_EQ(kvDeleteSourceConfiguration(&kUnknown), -1);
}

TEST(SourceConfigs, PipeSlotsKeepTheirBlockAsLongAsItsLengthSays) {
    KvSourceConfig config = Filled(1);
    GUID id{};
    ASSERT_EQ(kvCreateSourceConfiguration(&config, &id), 0);
    const GUID pipe = base::GuidLiteral("{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}");
    uint32_t block[10] = {40, 1, 2, 3, 4, 5, 6, 7, 8, 9};

    GUID got{};
    uint32_t buffer[56];
    buffer[0] = sizeof buffer;
    EXPECT_EQ(kvGetSourceConfigurationPipe(&id, 1, &got, buffer), -1) << "a slot never set";
    EXPECT_EQ(kvSetSourceConfigurationPipe(&id, 4, &pipe, block), -1);
    ASSERT_EQ(kvSetSourceConfigurationPipe(&id, 1, &pipe, block), 0);

    std::memset(buffer, 0xEE, sizeof buffer);
    buffer[0] = 36;
    EXPECT_EQ(kvGetSourceConfigurationPipe(&id, 1, &got, buffer), -1) << "capacity below the length";
    buffer[0] = 40;
    ASSERT_EQ(kvGetSourceConfigurationPipe(&id, 1, &got, buffer), 0);
    EXPECT_EQ(got, pipe);
    EXPECT_EQ(std::memcmp(buffer, block, sizeof block), 0);
    EXPECT_EQ(buffer[10], 0xEEEEEEEEu) << "nothing beyond the block is written";
    EXPECT_EQ(kvGetSourceConfigurationPipe(&id, 4, &got, buffer), -1);

    uint32_t tooLong[57] = {228};
    uint32_t tooShort[1] = {2};
    EXPECT_EQ(kvSetSourceConfigurationPipe(&id, 2, &pipe, tooLong), -1);
    EXPECT_EQ(kvSetSourceConfigurationPipe(&id, 2, &pipe, tooShort), -1);
    EXPECT_EQ(kvDeleteSourceConfiguration(&id), 0);
}

TEST(SourceConfigs, ApplicationAndServiceThreadsShareTheStore) {
    const GUID pipe = base::GuidLiteral("{938B83FD-B24B-4D7D-BD7A-5E7C31B1CBEF}");
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                KvSourceConfig config = Filled(1);
                config.width = t * 1000 + i;
                GUID id{};
                KvSourceConfig back{};
                uint32_t block[2] = {8, uint32_t(i)};
                bool ok = kvCreateSourceConfiguration(&config, &id) == 0 &&
                          kvSetSourceConfigurationPipe(&id, 0, &pipe, block) == 0 &&
                          kvGetSourceConfiguration(&id, &back) == 0 && back.width == config.width &&
                          kvDeleteSourceConfiguration(&id) == 0;
                failures[t] += ok ? 0 : 1;
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    for (const BuiltinSourceConfig &b : BuiltinSourceConfigs()) EXPECT_TRUE(SourceConfigs().Find(b.id));
}

// A board that lists its sources, remembers the selection it is given and can refuse it.
class FakeBoard final : public IBaseDevice6 {
public:
    std::vector<SourceRecord> sources;
    std::vector<SourceSelection> selections;
    std::vector<int32_t> captureCalls;
    uint32_t capturing = 0;
    HRESULT selectResult = S_OK;

    HRESULT QueryInterface(const GUID &iid, void **object) override {
        for (const GUID *known : {&IID_IUnknown, &IID_IBaseDevice, &IID_IBaseDevice2, &IID_IBaseDevice3,
                                  &IID_IBaseDevice4, &IID_IBaseDevice5, &IID_IBaseDevice6}) {
            if (iid == *known) {
                *object = static_cast<IBaseDevice6 *>(this);
                AddRef();
                return S_OK;
            }
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }  // the test owns the object
    HRESULT Open(int32_t) override { return S_OK; }
    HRESULT Close() override { return S_OK; }
    HRESULT CreatePipe(const GUID &, IUnknown **) override { return E_NOTIMPL; }
    HRESULT Capture(int32_t enable) override {
        captureCalls.push_back(enable);
        return S_OK;
    }
    HRESULT GetDeviceInfo(KvDeviceInfo *) override { return E_NOTIMPL; }
    HRESULT SetSourceParams(const void *parameters) override {
        selections.push_back(*static_cast<const SourceSelection *>(parameters));
        return selectResult;
    }
    HRESULT SetInputAdjustment(const GUID &, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT GetInputAdjustment(const GUID &, int32_t, int32_t *) override { return E_NOTIMPL; }
    HRESULT EnumSources(int32_t *count, SourceRecord *records) override {
        *count = int32_t(sources.size());
        std::copy(sources.begin(), sources.end(), records);
        return S_OK;
    }
    HRESULT OpenEx(const void *, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetHardwareInfo(HardwareRecord *) override { return E_NOTIMPL; }
    HRESULT GetVideoStatus(uint32_t *) override { return E_NOTIMPL; }
    HRESULT UnlockDest(IUnknown *) override { return E_NOTIMPL; }
    HRESULT OpenBoard(int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT OpenKernelInterface(int32_t) override { return E_NOTIMPL; }
    HRESULT CloseKernelInterface() override { return E_NOTIMPL; }
    HRESULT GetKernelInterface(IUnknown **) override { return E_NOTIMPL; }
    HRESULT GetFrameTime(uint64_t *, uint64_t *) override { return E_NOTIMPL; }
    HRESULT AllocFlatBuffer(uint32_t, uint32_t, IUnknown **) override { return E_NOTIMPL; }
    HRESULT AllocPagedBuffer(void *, uint32_t, IUnknown **) override { return E_NOTIMPL; }
    HRESULT AllocPageTable(uint32_t, IPageTable **) override { return E_NOTIMPL; }
    HRESULT GetCaptureState(uint32_t *state) override {
        *state = capturing;
        return S_OK;
    }

    uint32_t refs = 1;
};

// A plain object for a source; only its identity matters.
class SourceObject final : public IUnknown {
public:
    HRESULT QueryInterface(const GUID &, void **object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
};

KvHandle Wrap(FakeBoard &board) {
    KvOpenExRecord record{};
    record.size = KV_OPEN_EX_RECORD_SIZE;
    record.device = &board;
    return kvOpenDeviceEx(&KVDEVICE_WRAP, &record);
}

// The handle the device's source table issued for `object`.
KvHandle SourceHandleOf(KvHandle device, IUnknown *object) {
    HandleAttachment *attachment = nullptr;
    if (HandleTable().LookupHandle(device, nullptr, &attachment) != 0) return 0;
    for (const SourceTable::Row &row : dynamic_cast<SourceTable &>(*attachment).Rows()) {
        IUnknown *found = nullptr;
        if (HandleTable().LookupHandle(row.source, &found, nullptr) == 0 && found == object) return row.source;
    }
    return 0;
}

TEST(SetDeviceInput, SelectsThroughTheBoardAndAnswersTheMatchingSourceHandle) {
    const GUID config = base::GuidLiteral("{5770A53C-FF7E-4D58-BB53-E7CA6DAD262D}");
    const GUID other = base::GuidLiteral("{1571D839-1B03-4318-95BF-0689651C087C}");
    SourceObject exact, any, channel1;
    FakeBoard board;
    board.capturing = 1;
    board.sources = {{{}, 0, &any, {}}, {config, 0, &exact, {}}, {{}, 1, &channel1, {}}};
    KvHandle device = Wrap(board);
    ASSERT_NE(device, 0u);

    struct Case {
        const GUID *config;
        int source;
        IUnknown *expected;
    } cases[] = {{&config, 0, &exact}, {&other, 0, &any}, {&config, 1, &channel1}, {&other, 2, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        test::DebugCapture debug;
        board.selections.clear();
        board.captureCalls.clear();
        KvHandle expected = c.expected ? SourceHandleOf(device, c.expected) : 0;
        EXPECT_EQ(kvSetDeviceInput(device, c.config, c.source, 3), expected);
        ASSERT_EQ(board.selections.size(), 1u);
        EXPECT_EQ(board.selections[0].configuration, *c.config);
        EXPECT_EQ(board.selections[0].source, c.source);
        EXPECT_EQ(board.selections[0].input, 3);
        EXPECT_EQ(board.captureCalls, (std::vector<int32_t>{0, 1})) << "stopped and restarted";
        char line[64];
        std::snprintf(line, sizeof line, "Return source handle %08x\n", expected);
        EXPECT_NE(debug.Text().find(line), std::string::npos) << debug.Text();
        EXPECT_NE(debug.Text().find("kvSetDeviceInput " + [&] {
            char h[16];
            std::snprintf(h, sizeof h, "%08x ", device);
            return std::string(h);
        }() + base::GuidText(*c.config)), std::string::npos);
    }

    board.capturing = 0;
    board.selectResult = E_FAIL;
    board.captureCalls.clear();
    {
        test::DebugCapture debug;
        EXPECT_EQ(kvSetDeviceInput(device, &config, 0, 0), 0u);
        EXPECT_NE(debug.Text().find("kvSetDeviceInput -- error sending command to DSP\n"), std::string::npos);
        EXPECT_EQ(board.captureCalls, (std::vector<int32_t>{0})) << "a board that was idle stays idle";
    }
    EXPECT_EQ(kvSetDeviceInput(device, nullptr, 0, 0), 0u);
    EXPECT_EQ(kvCloseDevice(device), 0);
    EXPECT_EQ(board.refs, 1u);
}

TEST(SetDeviceInput, RefusesHandlesThatAreNoBoard) {
    const GUID config = base::GuidLiteral("{5770A53C-FF7E-4D58-BB53-E7CA6DAD262D}");
    KvHandle system = kvOpenDevice(&KVDEVICE_SYSTEM, 0);
    ASSERT_NE(system, 0u);
    for (KvHandle device : {KvHandle(0), system}) {
        test::DebugCapture debug;
        EXPECT_EQ(kvSetDeviceInput(device, &config, 0, 0), 0u);
        EXPECT_NE(debug.Text().find("kvSetDeviceInput -- Invalid device handle\n"), std::string::npos);
    }
    EXPECT_EQ(kvSetSourceParams(0, &config, 0), -1);
    EXPECT_EQ(kvSetSourceParams(system, &config, 0), -1) << "the pseudo device selects nothing";
    EXPECT_EQ(kvCloseDevice(system), 0);
}

TEST(SetSourceParams, PassesNoSourceNumberAndTheInput) {
    const GUID config = base::GuidLiteral("{5770A53C-FF7E-4D58-BB53-E7CA6DAD262D}");
    FakeBoard board;
    KvHandle device = Wrap(board);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(kvSetSourceParams(device, &config, -1), 0);
    ASSERT_EQ(board.selections.size(), 1u);
    EXPECT_EQ(board.selections[0].configuration, config);
    EXPECT_EQ(board.selections[0].source, -1);
    EXPECT_EQ(board.selections[0].input, -1);
    EXPECT_EQ(kvSetSourceParams(device, nullptr, 0), -1);
    board.selectResult = E_FAIL;
    EXPECT_EQ(kvSetSourceParams(device, &config, 0), -1);
    EXPECT_EQ(kvCloseDevice(device), 0);
}

}  // namespace

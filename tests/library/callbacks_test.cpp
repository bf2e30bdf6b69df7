// Callback containers and the records they hand to applications; the host gain and offset.
#include "board/callback_info.h"
#include "board/host_gain.h"
#include "capture/callback_containers.h"

#include <vector>

#include <gtest/gtest.h>

namespace korvo {
namespace {

// Creates a T with new and takes one reference. Adopt hands that reference to the returned ComPtr
// without adding another.
template <class T, class... Args>
ComPtr<T> Make(Args &&...args) {
    auto *object = new T(std::forward<Args>(args)...);
    object->AddRef();
    return ComPtr<T>::Adopt(object);
}

// What a test callback saw: the number of calls, the last frame, the trigger events and the answer
// RecordFrame returns.
struct Seen {
    int calls = 0;
    KvFrameInfo frame{};
    std::vector<KvTriggerEvent> events;
    int32_t answer = 0;
};

// Destination callback for the tests. It copies the frame information and returns the preset
// answer, which Invoke passes back through its result pointer.
int32_t RecordFrame(void *context, const KvFrameInfo *info) {
    auto *seen = static_cast<Seen *>(context);
    ++seen->calls;
    seen->frame = *info;
    return seen->answer;
}

// Trigger callback. It copies info->count events and always returns 7, so the tests can tell its
// answer reached the result.
int32_t RecordTriggers(void *context, const KvTriggerInfo *info) {
    auto *seen = static_cast<Seen *>(context);
    ++seen->calls;
    seen->events.assign(info->events, info->events + info->count);
    return 7;
}

// A frame block whose fields all differ, so each field can be traced to the matching KvFrameInfo
// field.
DestCallbackBlock SampleBlock() {
    DestCallbackBlock block{};
    block.timeLow = 0x11111111;
    block.timeHigh = 0x22;
    block.dataSize = 640 * 480;
    block.width = 640;
    block.height = 480;
    block.eventWord2 = 2;
    block.eventWord5 = 5;
    block.eventWord6 = 6;
    block.eventWord7 = 7;
    block.kind = kDestCallbackKind;
    return block;
}

TEST(DestCallbackContainer, HandsTheFrameToTheFunctionAndKeepsItsAnswer) {
    Seen seen;
    seen.answer = 3;
    // The handle given to the container, 0x80000042, is what shows up as destHandle, because the
    // block carries none.
    auto container = Make<CDestCallbackContainer>(&RecordFrame, &seen, KvHandle{0x80000042});
    auto info = Make<CDestCallbackInfo>(SampleBlock());
    int32_t result = -1;
    ASSERT_EQ(container->Invoke(info.get(), &result), S_OK);
    EXPECT_EQ(result, 3);
    ASSERT_EQ(seen.calls, 1);
    const KvFrameInfo &f = seen.frame;
    EXPECT_EQ(f.timeLow, 0x11111111u);
    EXPECT_EQ(f.timeHigh, 0x22u);
    EXPECT_EQ(f.dataSize, 640u * 480u);
    EXPECT_EQ(f.destHandle, 0x80000042u);
    EXPECT_EQ(f.width, 640u);
    EXPECT_EQ(f.height, 480u);
    EXPECT_EQ(f.eventWord2, 2u);
    EXPECT_EQ(f.eventWord5, 5u);
    EXPECT_EQ(f.eventWord6, 6u);
    EXPECT_EQ(f.eventWord7, 7u);
    // The one block value eventWord7 fills both eventWord7 and eventWord7Again.
    EXPECT_EQ(f.eventWord7Again, 7u);
}

TEST(DestCallbackContainer, WithoutAFunctionLeavesTheResultAlone) {
    auto container = Make<CDestCallbackContainer>(nullptr, nullptr, KvHandle{1});
    auto info = Make<CDestCallbackInfo>(SampleBlock());
    int32_t result = 9;
    // With no function, Invoke still returns S_OK, and the result keeps the 9 it held before the
    // call.
    EXPECT_EQ(container->Invoke(info.get(), &result), S_OK);
    EXPECT_EQ(result, 9);
}

TEST(DestCallbackContainer, FailsForInformationThatIsNotAFrame) {
    Seen seen;
    auto container = Make<CDestCallbackContainer>(&RecordFrame, &seen, KvHandle{1});
    auto triggers = Make<CTriggerCallbackInfo>(std::vector<TriggerEntry>{{0, 1, {}}});
    // Trigger information given to a destination container gives a negative result without calling
    // the function.
    EXPECT_LT(container->Invoke(triggers.get(), nullptr), 0);
    EXPECT_EQ(seen.calls, 0);
}

TEST(TriggerCallbackContainer, PassesAtMost64ChangesInOrder) {
    std::vector<TriggerEntry> entries;
    // 70 changes, where change i is on line i with level i % 2. Entry 3 therefore has level 1, and
    // entries 64 to 69 must be dropped.
    for (uint32_t i = 0; i < 70; ++i) entries.push_back({i, i % 2, {}});
    Seen seen;
    auto container = Make<CTriggerCallbackContainer>(&RecordTriggers, &seen);
    int32_t result = 0;
    ASSERT_EQ(container->Invoke(Make<CTriggerCallbackInfo>(entries).get(), &result), S_OK);
    EXPECT_EQ(result, 7);
    ASSERT_EQ(seen.events.size(), 64u);
    EXPECT_EQ(seen.events[3].line, 3u);
    EXPECT_EQ(seen.events[3].level, 1u);
    EXPECT_EQ(seen.events[63].line, 63u);
}

TEST(TriggerCallbackContainer, RefusesFrameInformation) {
    Seen seen;
    auto container = Make<CTriggerCallbackContainer>(&RecordTriggers, &seen);
    // The trigger container refuses with exactly E_FAIL.
    EXPECT_EQ(container->Invoke(Make<CDestCallbackInfo>(SampleBlock()).get(), nullptr), E_FAIL);
    EXPECT_EQ(seen.calls, 0);
}

TEST(TriggerCallbackInfo, ReportsCountAndWhetherEntriesWereLeftOut) {
    auto info = Make<CTriggerCallbackInfo>(std::vector<TriggerEntry>{{0, 1, {}}, {3, 0, {}}});
    uint32_t capacity = 0;
    // With no buffer, the return value is the number of entries, 2.
    EXPECT_EQ(info->GetEntries(&capacity, nullptr), 2);
    TriggerEntry out[2]{};
    capacity = 1;
    // With room for 1 of 2 entries, the return value is 1, meaning entries were left out, and
    // capacity stays 1.
    EXPECT_EQ(info->GetEntries(&capacity, out), 1);
    EXPECT_EQ(capacity, 1u);
    capacity = 2;
    // With room for both, 0 is returned and both entries are copied.
    EXPECT_EQ(info->GetEntries(&capacity, out), 0);
    EXPECT_EQ(out[1].line, 3u);
}

// One line of an image in a format, before and after gain and offset.
struct GainCase {
    uint32_t format;
    uint32_t width;
    uint8_t gain;
    uint8_t offset;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
};

TEST(HostGain, TouchesOnlyTheSamplesOfItsFormats) {
    // Gain 0x80 and offset 0x80 are neutral, and 0x80 + 10 adds 10, clamping at 255 (250 becomes
    // 255). Gain 0x40 halves and truncates: 21 becomes 10 and 255 becomes 127. Format 0x20 leaves
    // the fourth byte alone, 0x10F touches only odd bytes, 0x110 only even bytes, 0x10C every
    // byte, and 0x208 none.
    const GainCase cases[] = {
        {0x18, 2, 0x80, 0x80 + 10, {10, 20, 30, 100, 200, 250}, {20, 30, 40, 110, 210, 255}},
        {0x18, 1, 0x40, 0x80, {10, 21, 255}, {5, 10, 127}},
        {0x20, 1, 0x80, 0x80 + 10, {10, 20, 30, 99}, {20, 30, 40, 99}},
        {0x10F, 2, 0x80, 0x80 + 10, {1, 10, 2, 20}, {1, 20, 2, 30}},
        {0x110, 2, 0x80, 0x80 + 10, {10, 1, 20, 2}, {20, 1, 30, 2}},
        {0x10C, 4, 0x80, 0x80 + 10, {0, 1, 2, 3}, {10, 11, 12, 13}},
        {0x208, 4, 0x80, 0x80 + 10, {0, 1, 2, 3}, {0, 1, 2, 3}},
    };
    for (const GainCase &c : cases) {
        std::vector<uint8_t> image = c.before;
        // A one-line image: pointer, format, width, height 1 and byte count.
        ApplyHostGain({image.data(), c.format, c.width, 1, uint32_t(image.size())}, c.gain, c.offset);
        EXPECT_EQ(image, c.after) << "format " << std::hex << c.format;
    }
}

TEST(HostGain, NeutralValuesLeaveTheImageAndNegativeOffsetsClampAtZero) {
    std::vector<uint8_t> image = {5, 50, 250};
    ApplyHostGain({image.data(), 0x18, 1, 1, 3}, 0x80, 0x80);
    EXPECT_EQ(image, (std::vector<uint8_t>{5, 50, 250}));
    // An offset 20 below neutral subtracts 20 and clamps at 0, so 5 becomes 0.
    ApplyHostGain({image.data(), 0x18, 1, 1, 3}, 0x80, 0x80 - 20);
    EXPECT_EQ(image, (std::vector<uint8_t>{0, 30, 230}));
}

}  // namespace
}  // namespace korvo

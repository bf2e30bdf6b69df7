// A board's trigger callback: which lines a trigger event reports, in which order, and
// installing, replacing and removing the callback (also from inside it).
#include "board/trigger_callback.h"

#include "board/callback_info.h"
#include "capture/callback_containers.h"

#include <vector>

#include <gtest/gtest.h>

namespace korvo {
namespace {

// A line and its level. == lets vectors of them compare in EXPECT_EQ, and operator<< prints a
// failure as "line=level".
struct Change {
    uint32_t line;
    uint32_t level;
    bool operator==(const Change &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Change &c) { return out << c.line << "=" << c.level; }

// Keeps only the line and level of each entry, so the tests compare just those two fields.
std::vector<Change> Changes(const std::vector<TriggerEntry> &entries) {
    std::vector<Change> changes;
    for (const TriggerEntry &entry : entries) changes.push_back({entry.line, entry.level});
    return changes;
}

TEST(ChangedTriggerLines, AreTheLinesBelowTheCountWhoseBitDiffersInAscendingOrder) {
    struct Case {
        const char *what;
        wire::TriggerEvent event;
        int32_t count;
        std::vector<Change> changes;
    };
    // A line is reported when it is below the count and its bit differs between the event's two
    // words; its level is its bit in the first word. For {0b1000, 0b0001}, bits 0 and 3 differ,
    // with levels 0 and 1. A count above 32 is limited to the word's bits, and a count of zero or
    // less reports nothing.
    const Case cases[] = {
        {"lines 0 and 3", {0b1000, 0b0001}, 16, {{0, 0}, {3, 1}}},
        {"unchanged lines are left out", {0b1111, 0b1011}, 16, {{2, 1}}},
        {"lines at or above the count are left out", {1u << 20 | 1u << 15, 0}, 16, {{15, 1}}},
        {"a count past the event's bits", {1u << 31, 0}, 40, {{31, 1}}},
        {"no lines counted", {0xFFFF, 0}, 0, {}},
        {"a negative count", {0xFFFF, 0}, -1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Changes(ChangedTriggerLines(c.event, c.count)), c.changes);
    }
}

// Counts the calls and holds the lines of the latest one. A non-null slot makes Record uninstall
// itself during its own call.
struct Seen {
    int calls = 0;
    std::vector<Change> changes;
    TriggerCallbackSlot *slot = nullptr;  // set: the callback removes itself
};

// Clears changes on each call, so they describe only the latest dispatch.
int32_t Record(void *context, const KvTriggerInfo *info) {
    auto *seen = static_cast<Seen *>(context);
    ++seen->calls;
    seen->changes.clear();
    for (uint32_t i = 0; i < info->count; ++i) seen->changes.push_back({info->events[i].line, info->events[i].level});
    if (seen->slot) {
        EXPECT_EQ(seen->slot->Install(nullptr), S_OK);
    }
    return 0;
}

ComPtr<ICallbackContainer> Container(Seen &seen) {
    auto container = ComPtr<ICallbackContainer>::Adopt(new CTriggerCallbackContainer(&Record, &seen));
    container->AddRef();
    return container;
}

TEST(TriggerCallbackSlot, RunsTheInstalledCallbackWithTheChangedLines) {
    TriggerCallbackSlot slot;
    Seen first, second;
    // Dispatching with no callback installed must do nothing.
    slot.Dispatch({0b1000, 0b0001}, 16);  // nothing installed yet

    ASSERT_EQ(slot.Install(Container(first).get()), S_OK);
    slot.Dispatch({0b1000, 0b0001}, 16);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.changes, (std::vector<Change>{{0, 0}, {3, 1}}));
    // Bit 20 is at or above the count of 16, so no line changed and the callback is not run.
    slot.Dispatch({1u << 20, 0}, 16);
    EXPECT_EQ(first.calls, 1) << "no line below the count changed";

    ASSERT_EQ(slot.Install(Container(second).get()), S_OK);
    slot.Dispatch({0b0100, 0}, 16);
    EXPECT_EQ(first.calls, 1) << "replaced";
    EXPECT_EQ(second.calls, 1);

    // CTriggerCallbackInfo is not a callback container: Install refuses it with E_NOINTERFACE and
    // the previous callback stays.
    auto notAContainer = ComPtr<ITriggerCallbackInfo>::Adopt(new CTriggerCallbackInfo({}));
    notAContainer->AddRef();
    EXPECT_EQ(slot.Install(notAContainer.get()), E_NOINTERFACE);
    slot.Dispatch({0b0100, 0}, 16);
    EXPECT_EQ(second.calls, 2) << "a refused object leaves the callback installed";

    ASSERT_EQ(slot.Install(nullptr), S_OK);
    slot.Dispatch({0b0100, 0}, 16);
    EXPECT_EQ(second.calls, 2) << "removed";
}

TEST(TriggerCallbackSlot, ACallbackCanRemoveItselfFromInside) {
    TriggerCallbackSlot slot;
    Seen seen;
    seen.slot = &slot;
    ASSERT_EQ(slot.Install(Container(seen).get()), S_OK);
    // Record installs nullptr during this call, so the second dispatch finds nothing installed and
    // calls stays at 1.
    slot.Dispatch({1, 0}, 16);
    slot.Dispatch({0, 1}, 16);
    EXPECT_EQ(seen.calls, 1);
}

}  // namespace
}  // namespace korvo

// The board's attached sources: the source attached last answers, also when it was attached
// before, and once they are detached none does.
#include "board/attached_sources.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

using korvo::AttachedSources;
using korvo::ISourceDescriptor;

TEST(AttachedSources, TheLastAttachedAnswersUntilAllAreDetached) {
    std::array<int, 6> objects{};  // stand-ins: only their addresses count
    auto source = [&](size_t i) { return reinterpret_cast<ISourceDescriptor *>(&objects[i]); };
    struct Case {
        const char *name;
        std::vector<size_t> attached;  // in this order
        size_t last;
    };
    const Case cases[] = {
        {"one", {2}, 2},
        {"two", {0, 1}, 1},
        {"one attached again", {0, 1, 0}, 0},
        {"more than there are places", {0, 1, 2, 3, 4, 5}, 5},
        {"again once places ran out", {0, 1, 2, 3, 4, 1}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AttachedSources sources;
        EXPECT_EQ(sources.Last(), nullptr);
        for (size_t i : c.attached) sources.Attach(source(i));
        EXPECT_EQ(sources.Last(), source(c.last));
        sources.DetachAll();
        EXPECT_EQ(sources.Last(), nullptr);
    }
}

}  // namespace

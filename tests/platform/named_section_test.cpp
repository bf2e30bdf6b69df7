/*
 * Tests NamedSection, a named block of shared memory opened with a size. Handles in one process
 * and in other processes see the same bytes. A section starts zeroed and keeps its content while
 * anyone holds it, then starts from zero again after its last holder exits or is killed. Processes
 * opening it together zero it only once. Reopening with a larger size fails, and the file mode is
 * checked.
 */
#include "platform/named_section.h"

#include "test_support.h"

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

constexpr size_t kSize = 32;

// Removes the test's section from the machine at the end.
struct SectionName {
    // A unique name per test, unlinked at the end even when an assertion returns early.
    std::string name = test::UniqueName();
    ~SectionName() { NamedSection::Unlink(name); }
};

bool AllZero(const NamedSection &section) {
    const auto *bytes = static_cast<const uint8_t *>(section.data());
    for (size_t i = 0; i < section.size(); ++i)
        if (bytes[i] != 0) return false;
    return true;
}

void Fill(NamedSection &section, uint8_t value) { std::memset(section.data(), value, section.size()); }

bool FilledWith(const NamedSection &section, uint8_t value) {
    const auto *bytes = static_cast<const uint8_t *>(section.data());
    for (size_t i = 0; i < section.size(); ++i)
        if (bytes[i] != value) return false;
    return true;
}

TEST(NamedSectionTest, HoldersInAllProcessesShareOneContent) {
    SectionName name;
    auto section = NamedSection::Open(name.name, kSize);
    ASSERT_TRUE(section);
    EXPECT_TRUE(AllZero(*section));
    Fill(*section, 0x5A);

    // A second handle in the same process sees the first handle's bytes.
    auto again = NamedSection::Open(name.name, kSize);
    ASSERT_TRUE(again);
    EXPECT_TRUE(FilledWith(*again, 0x5A));

    // The child must see the parent's fill before overwriting it, and the parent's first handle
    // then reads the child's 0xC3.
    int code = test::ChildProcess([&](test::ChildLink &) {
                   auto other = NamedSection::Open(name.name, kSize);
                   if (!other || !FilledWith(*other, 0x5A)) return 1;
                   Fill(*other, 0xC3);
                   return 0;
               }).Join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(FilledWith(*section, 0xC3));
}

TEST(NamedSectionTest, StartsFromZeroWhenNobodyHoldsIt) {
    SectionName name;
    {
        auto section = NamedSection::Open(name.name, kSize);
        ASSERT_TRUE(section);
        Fill(*section, 0xFF);
    }
    // The scope above dropped the only handle, so the reopen gives zeros rather than the 0xFF left
    // behind.
    auto section = NamedSection::Open(name.name, kSize);
    ASSERT_TRUE(section);
    EXPECT_TRUE(AllZero(*section));
}

struct HolderCase {
    const char *what;
    bool killed;  // else the holder lets go and exits
};

class NamedSectionHolderTest : public ::testing::TestWithParam<HolderCase> {};

TEST_P(NamedSectionHolderTest, KeepsItsContentWhileHeldAndStartsAgainAfterTheLastHolder) {
    SectionName name;
    test::ChildProcess holder([&](test::ChildLink &link) {
        auto section = NamedSection::Open(name.name, kSize);
        if (!section) return 1;
        Fill(*section, 0x77);
        link.Signal();
        link.WaitRelease();
        return 0;
    });
    // The child signals only after filling, so the parent opens while the child still holds the
    // section. The parent's handle closes before the holder goes, which makes the child the last
    // holder.
    ASSERT_TRUE(holder.WaitForSignal());
    {
        auto section = NamedSection::Open(name.name, kSize);
        ASSERT_TRUE(section);
        EXPECT_TRUE(FilledWith(*section, 0x77));
    }
    if (GetParam().killed) {
        holder.Kill();
    } else {
        holder.Release();
        ASSERT_EQ(holder.Join(), 0);
    }
    // Whether the holder exited or was killed, nobody holds the section now, so it starts from
    // zero.
    auto section = NamedSection::Open(name.name, kSize);
    ASSERT_TRUE(section);
    EXPECT_TRUE(AllZero(*section));
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedSectionHolderTest,
                         ::testing::Values(HolderCase{"Exited", false}, HolderCase{"Killed", true}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(NamedSectionTest, ProcessesOpeningItTogetherStartItOnce) {
    SectionName name;
    constexpr int kProcesses = 6;
    std::vector<std::unique_ptr<test::ChildProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<test::ChildProcess>([&](test::ChildLink &link) {
            link.WaitRelease();
            auto section = NamedSection::Open(name.name, kSize);
            if (!section) return 1;
            // A second start from zero would wipe an earlier child's count.
            std::atomic_ref<int>(*static_cast<int *>(section->data())).fetch_add(1);
            link.Signal();
            link.WaitRelease();
            return 0;
        }));
    }
    for (auto &child : children) child->Release();
    // Every child has added and is still holding the section, so the parent's open cannot start it
    // afresh and must read 6.
    for (auto &child : children) ASSERT_TRUE(child->WaitForSignal());
    auto section = NamedSection::Open(name.name, kSize);
    ASSERT_TRUE(section);
    EXPECT_EQ(*static_cast<int *>(section->data()), kProcesses);
    for (auto &child : children) child->Release();
    for (auto &child : children) EXPECT_EQ(child->Join(), 0);
}

TEST(NamedSectionTest, AnOpenerAskingForMoreThanTheHeldSizeFails) {
    SectionName name;
    auto section = NamedSection::Open(name.name, kSize);
    ASSERT_TRUE(section);
    // With a 32-byte holder alive, asking for 64 bytes fails while asking for 16 succeeds.
    EXPECT_FALSE(NamedSection::Open(name.name, kSize * 2));
    EXPECT_TRUE(NamedSection::Open(name.name, kSize / 2));
}

TEST(NamedSectionTest, OnlyOwnerAndGroupMayOpenIt) {
    SectionName name;
    // With the umask at 0, the check sees the mode Open sets. The expected 0660 allows read and
    // write for owner and group only.
    mode_t saved = umask(0);
    auto section = NamedSection::Open(name.name, kSize);
    umask(saved);
    ASSERT_TRUE(section);
    struct stat st;
    ASSERT_EQ(stat(("/dev/shm" + SharedMemoryName("section", name.name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

}  // namespace
}  // namespace korvo::platform

/*
 * Tests NamedMutex across processes. Child processes create or take the mutex and report the
 * outcome as their exit code, while the parent holds, releases or leaves it held by a dead owner.
 * Cases cover recursion for the owner, timed tries, owners that exit or are killed, a shared
 * counter that stays exact only under mutual exclusion, distinct names, and file permissions. Each
 * test takes a unique name that MutexName unlinks when the test ends, even after a failed
 * assertion.
 */
#include "platform/named_mutex.h"

#include "platform/named_section.h"
#include "test_support.h"

#include <sys/stat.h>

#include <vector>

#include <gtest/gtest.h>

namespace korvo::platform {
namespace {

// Removes the test's mutex from the machine at the end.
struct MutexName {
    std::string name = test::UniqueName();
    ~MutexName() { NamedMutex::Unlink(name); }
};

// In a child: how a try of the named mutex comes out, as the exit code.
int TryInChild(const std::string &name) {
    // Exit code 100 marks a failed Create. Otherwise the exit code is the LockResult value, and an
    // owned result is unlocked so the child leaves nothing held.
    auto mutex = NamedMutex::Create(name);
    if (!mutex) return 100;
    LockResult result = mutex->TryLockFor(0);
    if (Owns(result)) mutex->Unlock();
    return static_cast<int>(result);
}

int TryFromAnotherProcess(const std::string &name) {
    // A fresh process each time, so the try never counts as the owner's recursion.
    return test::ChildProcess([&](test::ChildLink &) { return TryInChild(name); }).Join();
}

constexpr int kAcquired = static_cast<int>(LockResult::Acquired);
constexpr int kTimeout = static_cast<int>(LockResult::Timeout);

TEST(NamedMutexTest, IsRecursiveForItsOwnerAndExcludesOtherProcesses) {
    MutexName name;
    auto mutex = NamedMutex::Create(name.name);
    ASSERT_TRUE(mutex);
    // Before any Lock, another process can still take it.
    EXPECT_EQ(TryFromAnotherProcess(name.name), kAcquired);

    ASSERT_EQ(mutex->Lock(), LockResult::Acquired);
    // The owner's second lock succeeds at once, so two Unlocks are needed. After the first, the
    // other process still times out; after the second, it acquires.
    ASSERT_EQ(mutex->TryLockFor(0), LockResult::Acquired);
    EXPECT_EQ(TryFromAnotherProcess(name.name), kTimeout);
    ASSERT_TRUE(mutex->Unlock());
    EXPECT_EQ(TryFromAnotherProcess(name.name), kTimeout);
    ASSERT_TRUE(mutex->Unlock());
    EXPECT_EQ(TryFromAnotherProcess(name.name), kAcquired);
}

TEST(NamedMutexTest, ATimedTryGivesUpWhileAnotherProcessOwnsIt) {
    MutexName name;
    // The child signals only once it owns the mutex, so the parent's 30 ms try must time out.
    // After Release, the child unlocks and the parent's blocking Lock gets the mutex.
    test::ChildProcess owner([&](test::ChildLink &link) {
        auto mutex = NamedMutex::Create(name.name);
        if (!mutex || mutex->Lock() != LockResult::Acquired) return 1;
        link.Signal();
        link.WaitRelease();
        return mutex->Unlock() ? 0 : 2;
    });
    ASSERT_TRUE(owner.WaitForSignal());
    auto mutex = NamedMutex::Create(name.name);
    ASSERT_TRUE(mutex);
    EXPECT_EQ(mutex->TryLockFor(30), LockResult::Timeout);
    owner.Release();
    EXPECT_EQ(mutex->Lock(), LockResult::Acquired);
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_EQ(owner.Join(), 0);
}

struct DeathCase {
    const char *what;
    bool killed;        // else the owner exits without unlocking
    bool othersHoldIt;  // else the mutex goes with its last holder
    LockResult next;    // how the next lock comes out
};

class NamedMutexDeathTest : public ::testing::TestWithParam<DeathCase> {};

TEST_P(NamedMutexDeathTest, AnOwnerThatDiesDoesNotBlockTheNext) {
    const DeathCase &c = GetParam();
    MutexName name;
    std::unique_ptr<NamedMutex> held;
    // An extra open handle in the parent keeps the mutex in existence after the owner dies, and
    // the next Lock then reports Abandoned. Without that handle, the next Lock is a plain
    // Acquired.
    if (c.othersHoldIt) {
        held = NamedMutex::Create(name.name);
        ASSERT_TRUE(held);
    }
    test::ChildProcess owner([&](test::ChildLink &link) {
        auto own = NamedMutex::Create(name.name);
        if (!own || own->Lock() != LockResult::Acquired) return 1;
        link.Signal();
        if (c.killed) link.WaitRelease();  // held until the kill
        // When not killed, the child exits still owning the mutex.
        return 0;
    });
    ASSERT_TRUE(owner.WaitForSignal());
    if (c.killed)
        owner.Kill();
    else
        ASSERT_EQ(owner.Join(), 0);

    auto next = NamedMutex::Create(name.name);
    ASSERT_TRUE(next);
    // Abandoned still grants ownership, hence the Unlock. The following Lock shows the abandoned
    // state is reported only once.
    EXPECT_EQ(next->Lock(), c.next);
    ASSERT_TRUE(next->Unlock());
    EXPECT_EQ(next->Lock(), LockResult::Acquired);
    ASSERT_TRUE(next->Unlock());
    // Another process can take it afterwards, so nothing stays held.
    EXPECT_EQ(TryFromAnotherProcess(name.name), kAcquired);
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedMutexDeathTest,
                         ::testing::Values(DeathCase{"ExitedWhileHeldElsewhere", false, true, LockResult::Abandoned},
                                           DeathCase{"KilledWhileHeldElsewhere", true, true, LockResult::Abandoned},
                                           DeathCase{"ExitedAsLastHolder", false, false, LockResult::Acquired},
                                           DeathCase{"KilledAsLastHolder", true, false, LockResult::Acquired}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(NamedMutexTest, ProcessesCreatingItTogetherShareOneMutex) {
    MutexName name;
    std::string sectionName = test::UniqueName("count");
    constexpr int kProcesses = 4;
    constexpr int kRounds = 2000;
    // The section holds one int that all children increment.
    auto section = NamedSection::Open(sectionName, sizeof(int));
    ASSERT_TRUE(section);

    std::vector<std::unique_ptr<test::ChildProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<test::ChildProcess>([&](test::ChildLink &link) {
            link.WaitRelease();
            auto mutex = NamedMutex::Create(name.name);
            auto count = NamedSection::Open(sectionName, sizeof(int));
            if (!mutex || !count) return 1;
            auto *value = static_cast<volatile int *>(count->data());
            for (int round = 0; round < kRounds; ++round) {
                if (mutex->Lock() != LockResult::Acquired) return 2;
                *value = *value + 1;  // a lost update shows two owners at once
                mutex->Unlock();
            }
            return 0;
        }));
    }
    // All children are released together so they contend. 4 × 2000 = 8000 increments must all show
    // in the final count.
    for (auto &child : children) child->Release();
    for (auto &child : children) EXPECT_EQ(child->Join(), 0);
    EXPECT_EQ(*static_cast<int *>(section->data()), kProcesses * kRounds);
    NamedSection::Unlink(sectionName);
}

TEST(NamedMutexTest, DistinctNamesAreDistinctMutexes) {
    // Names that a careless mapping onto shared-memory names would merge.
    std::vector<MutexName> names(4);
    names[0].name += " a/b";
    names[1].name += " a\\b";
    names[2].name += " a%2Fb";
    names[3].name += " a_b";
    auto held = NamedMutex::Create(names[0].name);
    ASSERT_TRUE(held);
    ASSERT_EQ(held->Lock(), LockResult::Acquired);
    EXPECT_EQ(TryFromAnotherProcess(names[0].name), kTimeout);
    // Only the held name times out; each lookalike name acquires, which shows it is a separate
    // mutex.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_EQ(TryFromAnotherProcess(names[i].name), kAcquired) << names[i].name;
    EXPECT_TRUE(held->Unlock());
}

TEST(NamedMutexTest, OnlyOwnerAndGroupMayOpenIt) {
    MutexName name;
    // With the umask at 0, the mode seen is the one Create sets rather than one narrowed by the
    // process mask. The old mask comes back right after.
    mode_t saved = umask(0);
    auto mutex = NamedMutex::Create(name.name);
    umask(saved);
    ASSERT_TRUE(mutex);
    struct stat st;
    // The shared-memory name starts with a slash and is appended to /dev/shm. Only read and write
    // for owner and group (0660) may be set.
    ASSERT_EQ(stat(("/dev/shm" + SharedMemoryName("mutex", name.name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

}  // namespace
}  // namespace korvo::platform

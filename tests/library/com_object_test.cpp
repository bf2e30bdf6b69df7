// ComObject and ComExtends on objects of the test's own: which identifiers QueryInterface
// answers and with which pointer, what it refuses, and when the reference count deletes.
#include "core/com_object.h"

#include <gtest/gtest.h>

namespace korvo {
namespace {

// Five identifiers told apart by their first and last fields. CSample lists the first three, and
// CExtended and CKept list IID_IThird. No class lists IID_INotListed, so asking for it must fail.
constexpr GUID IID_IFirst = {0x0B8E5A01, 0x1C2D, 0x4E3F, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x01}};
constexpr GUID IID_IFirst2 = {0x0B8E5A02, 0x1C2D, 0x4E3F, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x02}};
constexpr GUID IID_ISecond = {0x0B8E5A03, 0x1C2D, 0x4E3F, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x03}};
constexpr GUID IID_IThird = {0x0B8E5A04, 0x1C2D, 0x4E3F, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x04}};
constexpr GUID IID_INotListed = {0x0B8E5A05, 0x1C2D, 0x4E3F, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x05}};

// IFirst2 derives from IFirst, so one IFirst2 subobject serves both IID_IFirst and IID_IFirst2,
// and QueryInterface returns the same pointer for either.
struct IFirst : IUnknown {
    virtual int First() = 0;
};
struct IFirst2 : IFirst {
    virtual int First2() = 0;
};
struct ISecond : IUnknown {
    virtual int Second() = 0;
};
struct IThird : IUnknown {
    virtual int Third() = 0;
};

// Two interfaces, the first in two versions; counts its destructions.
class CSample : public ComObject<Implements<IFirst2, IID_IFirst, IID_IFirst2>, Implements<ISecond, IID_ISecond>> {
public:
    // The counter belongs to the caller and must outlive the object, since the destructor
    // increments it.
    explicit CSample(int *destroyed) : destroyed_(destroyed) {}
    int First() override { return 1; }
    int First2() override { return 2; }
    int Second() override { return 3; }

protected:
    // Protected, so code outside the hierarchy cannot delete a CSample directly; it goes when its
    // count reaches zero. Each destruction adds one to the caller's counter, which is how the
    // tests see a delete happen exactly once.
    ~CSample() override { ++*destroyed_; }

private:
    int *destroyed_;
};

// Inherits CSample's constructor, so it takes the same counter, and adds IThird on top of the
// base's interfaces.
class CExtended final : public ComExtends<CSample, Implements<IThird, IID_IThird>> {
public:
    using ComExtends::ComExtends;
    int Third() override { return 4; }
};

// Whose last Release leaves it alone.
class CKept final : public ComObject<Implements<IThird, IID_IThird>> {
public:
    int Third() override { return 4; }

private:
    // Doing nothing here keeps the object alive when its count reaches zero, which lets a CKept
    // live on the stack.
    void OnLastRelease() override {}
};

TEST(ComObject, AnswersEachListedIdentifierAndIUnknownWithOnePointerPerInterface) {
    int destroyed = 0;
    // The object starts with a count of zero, so the test takes the first reference itself.
    auto *object = new CSample(&destroyed);
    object->AddRef();
    // The IFirst2 subobject is the object's identity: IID_IUnknown is answered with it through
    // every interface.
    IUnknown *identity = static_cast<IFirst2 *>(object);
    const struct {
        const GUID &iid;
        void *expected;
    } cases[] = {
        {IID_IUnknown, identity},
        {IID_IFirst, static_cast<IFirst2 *>(object)},
        {IID_IFirst2, static_cast<IFirst2 *>(object)},
        {IID_ISecond, static_cast<ISecond *>(object)},
    };
    // Asked through either interface, the answers are the same.
    IUnknown *throughSecond = static_cast<ISecond *>(object);
    for (IUnknown *askedThrough : {identity, throughSecond}) {
        for (const auto &c : cases) {
            // Preset to a non-null address, so a call that left the out-pointer alone could not
            // pass for a right answer.
            void *answer = &destroyed;
            ASSERT_EQ(askedThrough->QueryInterface(c.iid, &answer), S_OK);
            EXPECT_EQ(answer, c.expected);
            // The answer holds a reference on the object's one count.
            EXPECT_EQ(static_cast<IUnknown *>(answer)->Release(), 1u);
        }
    }
    // With every answer released, the test's own reference is the last one; releasing it returns 0
    // and runs the destructor exactly once.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, RefusesOtherIdentifiersWithANullAnswer) {
    int destroyed = 0;
    auto *object = new CSample(&destroyed);
    object->AddRef();
    // Non-null beforehand, so the check below proves that a refusal writes nullptr rather than
    // leaving the pointer alone.
    void *answer = &destroyed;
    EXPECT_EQ(object->QueryInterface(IID_INotListed, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    answer = &destroyed;
    // IThird is declared but not listed by CSample, so its identifier is refused like an unknown
    // one.
    EXPECT_EQ(object->QueryInterface(IID_IThird, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    // A null out-pointer is rejected with E_POINTER rather than with E_NOINTERFACE.
    EXPECT_EQ(object->QueryInterface(IID_IFirst, nullptr), E_POINTER);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, TheReleaseThatReachesZeroDeletesTheObject) {
    int destroyed = 0;
    auto *object = new CSample(&destroyed);
    // Each AddRef returns the new count, 0 to 1 to 2, and a Release back to 1 leaves the
    // destructor unrun.
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);

    // On the stack: its last Release reaches the empty OnLastRelease, so nothing deletes it and
    // Third still answers afterwards.
    CKept kept;
    EXPECT_EQ(kept.AddRef(), 1u);
    EXPECT_EQ(kept.Release(), 0u);
    EXPECT_EQ(kept.Third(), 4);
}

TEST(ComExtends, AnswersItsOwnInterfacesThenTheBasesWithTheBasesIdentityAndCount) {
    int destroyed = 0;
    auto *object = new CExtended(&destroyed);
    IThird *third = object;
    // AddRef through the added interface returns 1, on the count CExtended shares with its CSample
    // base.
    EXPECT_EQ(third->AddRef(), 1u);
    const struct {
        const GUID &iid;
        void *expected;
    } cases[] = {
        {IID_IThird, third},
        {IID_IUnknown, static_cast<IFirst2 *>(object)},
        {IID_IFirst2, static_cast<IFirst2 *>(object)},
        {IID_ISecond, static_cast<ISecond *>(object)},
    };
    IUnknown *throughBase = static_cast<ISecond *>(object);
    for (IUnknown *askedThrough : {static_cast<IUnknown *>(third), throughBase}) {
        for (const auto &c : cases) {
            void *answer = nullptr;
            ASSERT_EQ(askedThrough->QueryInterface(c.iid, &answer), S_OK);
            EXPECT_EQ(answer, c.expected);
            // Each answer, whichever interface it came from, releases back to 1 on the one shared
            // count.
            EXPECT_EQ(static_cast<IUnknown *>(answer)->Release(), 1u);
        }
    }
    void *answer = &destroyed;
    EXPECT_EQ(third->QueryInterface(IID_INotListed, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(third->QueryInterface(IID_IThird, nullptr), E_POINTER);
    // The last release through IThird deletes the whole object, so the base's destructor bumps the
    // counter once.
    EXPECT_EQ(third->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace korvo

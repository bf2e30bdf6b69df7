// ComObject: an object's reference count, AddRef, Release and QueryInterface, declared by
// the list of interfaces it answers rather than written out by each object:
//
//   class CPipeStage final : public ComObject<Implements<IPipeStage, IID_IPipeStage>> { ... };
//
// The rules:
// - Implements<Interface, iid...> makes Interface a base of the object and answers each
//   listed identifier with the object seen as that Interface. An interface's older versions
//   are listed with the newest one and share its pointer:
//   Implements<IBaseDevice6, IID_IBaseDevice, ..., IID_IBaseDevice6>. IID_IUnknown is never
//   listed, and an interface is listed once (not also as the base of another entry).
// - IUnknown is answered with the first entry's interface, so it names the object the same
//   way whichever interface it is asked through.
// - QueryInterface gives E_POINTER for a null out-pointer; otherwise S_OK with the interface
//   and a reference added, or E_NOINTERFACE with the out-pointer set to null.
// - The count starts at zero: the creator takes the first reference. The Release that
//   reaches zero calls OnLastRelease, which deletes the object. The interfaces have no
//   virtual destructor, so ComObject's destructor is virtual: the delete runs the most
//   derived destructor, which may stay private. An object whose lifetime is kept elsewhere
//   overrides OnLastRelease.
// - ComExtends<Base, Implements...> adds interfaces to a class built on ComObject (a board
//   model on the common board object): its own entries are looked up first, everything
//   else goes to Base's QueryInterface; identity, count and lifetime stay Base's.
#pragma once

#include "core/com.h"

namespace korvo {

template <typename InterfaceType, const GUID &...Iids>
struct Implements {
    static_assert(sizeof...(Iids) > 0, "an interface is answered for at least one identifier");
    using Interface = InterfaceType;
    static bool Lists(const GUID &iid) { return ((iid == Iids) || ...); }
};

namespace com_detail {

template <typename First, typename...>
struct FirstOf {
    using Type = First;
};

// Sets *object to `self` as Entry's interface when Entry lists `iid`.
template <typename Entry, typename Self>
bool Match(Self *self, const GUID &iid, void **object) {
    if (!Entry::Lists(iid)) return false;
    *object = static_cast<typename Entry::Interface *>(self);
    return true;
}

}  // namespace com_detail

template <typename... Entries>
class ComObject : public Entries::Interface... {
    static_assert(sizeof...(Entries) > 0, "an object answers at least one interface");
    using Identity = typename com_detail::FirstOf<Entries...>::Type::Interface;

public:
    HRESULT QueryInterface(const GUID &iid, void **object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown)
            *object = static_cast<Identity *>(this);
        else if (!(com_detail::Match<Entries>(this, iid, object) || ...))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return refs_.Increment(); }
    uint32_t Release() override {
        uint32_t count = refs_.Decrement();
        if (count == 0) OnLastRelease();
        return count;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;
    virtual void OnLastRelease() { delete this; }

private:
    RefCount refs_;
};

template <typename Base, typename... Entries>
class ComExtends : public Base, public Entries::Interface... {
public:
    using Base::Base;

    HRESULT QueryInterface(const GUID &iid, void **object) override {
        if (!object) return E_POINTER;
        if (!(com_detail::Match<Entries>(this, iid, object) || ...)) return Base::QueryInterface(iid, object);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return Base::AddRef(); }
    uint32_t Release() override { return Base::Release(); }
};

}  // namespace korvo

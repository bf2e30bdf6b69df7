// The object model inside the library: result codes, GUID comparison, reference counting
// and a smart pointer for interfaces.
#pragma once

#include <korvo/korvo.h>

#include <atomic>
#include <cstring>
#include <utility>

inline bool operator==(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator<(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

namespace korvo {

inline constexpr HRESULT S_OK = KV_S_OK;
inline constexpr HRESULT E_NOTIMPL = KV_E_NOTIMPL;
inline constexpr HRESULT E_NOINTERFACE = KV_E_NOINTERFACE;
inline constexpr HRESULT E_POINTER = KV_E_POINTER;
inline constexpr HRESULT E_FAIL = KV_E_FAIL;
inline constexpr HRESULT E_OUTOFMEMORY = KV_E_OUTOFMEMORY;
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
// Called on a thread the operation cannot run on (a board closed from its own service thread).
inline constexpr HRESULT RPC_E_WRONG_THREAD = static_cast<HRESULT>(0x8001010E);

inline bool Failed(HRESULT hr) { return hr < 0; }
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

// Interlocked reference count; the owner deletes itself when Release reaches zero.
class RefCount {
public:
    uint32_t Increment() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Decrement() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<uint32_t> count_{0};
};

// Owns one reference to an interface.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr &other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    ComPtr(ComPtr &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ~ComPtr() { reset(); }
    ComPtr &operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    // Takes over a reference the caller already owns.
    static ComPtr Adopt(T *p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static ComPtr Share(T *p) {
        if (p) p->AddRef();
        return Adopt(p);
    }

    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    T *get() const { return p_; }
    T *operator->() const { return p_; }
    T &operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T *detach() { return std::exchange(p_, nullptr); }
    // For out-parameters: releases what is held and gives the slot to fill.
    T **put() {
        reset();
        return &p_;
    }
    void **put_void() { return reinterpret_cast<void **>(put()); }

private:
    T *p_ = nullptr;
};

// Asks `object` for interface `iid`, cast to T.
template <typename T>
ComPtr<T> QueryAs(IUnknown *object, const GUID &iid) {
    ComPtr<T> result;
    if (object && Succeeded(object->QueryInterface(iid, result.put_void()))) return result;
    return {};
}

}  // namespace korvo

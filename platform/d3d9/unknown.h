// Reference counting as the Direct3D objects do it: AddRef and Release return
// the new count, the last Release deletes. ComObject<Base> implements the
// count for a concrete class; ComPtr<T> holds one reference.
#pragma once

#include <atomic>
#include <utility>

#include "platform/d3d9/d3dtypes.h"

struct IUnknown {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

template <class Base>
class ComObject : public Base {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    ULONG RefCount() const { return refs_; }

protected:
    std::atomic<ULONG> refs_{1};
};

// Holds one reference. Attach() adopts a reference already taken (as the
// Create calls hand out); assigning a raw pointer takes a new one.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
    ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& o) { ComPtr(o).swap(*this); return *this; }
    ComPtr& operator=(ComPtr&& o) noexcept { ComPtr(std::move(o)).swap(*this); return *this; }
    ComPtr& operator=(T* p) { ComPtr(p).swap(*this); return *this; }

    static ComPtr Attach(T* p) { ComPtr c; c.p_ = p; return c; }
    T* Detach() { return std::exchange(p_, nullptr); }
    void reset() { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
    void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For Create calls: releases what is held and gives the slot to fill.
    T** put() { reset(); return &p_; }
    // A new reference for an out parameter.
    T* copy() const { if (p_) p_->AddRef(); return p_; }

    bool operator==(const ComPtr& o) const { return p_ == o.p_; }
    bool operator==(const T* p) const { return p_ == p; }

private:
    T* p_ = nullptr;
};

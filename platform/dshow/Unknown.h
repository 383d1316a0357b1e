#pragma once

#include "platform/dshow/DShowTypes.h"

#include <atomic>

// The IUnknown of the layer's objects. A class derives from CUnknown and from
// its interfaces, answers its interfaces in NonDelegatingQueryInterface and
// puts DECLARE_IUNKNOWN in its body, which routes every interface's three
// IUnknown methods here. An object made with an owner (a pin's seeking
// object, a filter's pin) counts its references on the owner and is deleted
// by it; others delete themselves at 0. Aggregation is not offered.
namespace platform {

class CUnknown {
public:
    explicit CUnknown(IUnknown* owner = nullptr) : m_owner(owner) {}
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;
    virtual ~CUnknown() = default;

    // Answers the object's own interfaces; the base answers none but
    // IUnknown, which every derived class answers through its first interface.
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** object);
    ULONG NonDelegatingAddRef();
    ULONG NonDelegatingRelease();
    // The owner's QueryInterface for what the object itself does not answer.
    HRESULT OwnerQueryInterface(REFIID iid, void** object);

protected:
    // Hands out `object` as the answer of a QueryInterface.
    static HRESULT GetInterface(IUnknown* object, void** out)
    {
        *out = object;
        object->AddRef();
        return S_OK;
    }
    IUnknown* Owner() const { return m_owner; }

private:
    IUnknown* m_owner;
    std::atomic<ULONG> m_count{0};
};

#define DECLARE_IUNKNOWN                                                                                   \
    ::platform::HRESULT QueryInterface(::platform::REFIID iid, void** object) override                     \
    {                                                                                                      \
        return OwnerQueryInterface(iid, object);                                                           \
    }                                                                                                      \
    ::platform::ULONG AddRef() override { return NonDelegatingAddRef(); }                                  \
    ::platform::ULONG Release() override { return NonDelegatingRelease(); }

} // namespace platform

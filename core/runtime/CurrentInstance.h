#pragma once

#include "core/runtime/Check.h"

#include <atomic>

// The object of type T that the process-wide accessors of a lower layer
// (GetLiveDB, GetDBDispatch, ...) answer with. A higher layer's owner (the
// user session) makes its object current while it lives and clears it before
// freeing it, so the lower layer never includes its owner. There is at most
// one current object of a type; between sessions there is none and the
// accessors answer null.
//
// Reading the pointer is safe from any thread; using the object is safe only
// for threads that the owner stops before it clears the pointer, which is
// what the owner's teardown order guarantees for its workers.
template <class T>
class CurrentInstance {
public:
    static T* Get() { return s_current.load(std::memory_order_acquire); }

    // Makes the object current while the scope lives.
    class Scope {
    public:
        explicit Scope(T& object) : m_object(object)
        {
            T* expected = nullptr;
            // Outside the check: the exchange must happen also where checks
            // compile to nothing.
            const bool made = s_current.compare_exchange_strong(expected, &object, std::memory_order_acq_rel);
            TULK_CHECK(made, "another object of this type is current already");
        }
        ~Scope()
        {
            T* expected = &m_object;
            const bool cleared = s_current.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
            TULK_CHECK(cleared, "the current object was replaced behind its scope");
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        T& m_object;
    };

private:
    static inline std::atomic<T*> s_current {nullptr};
};

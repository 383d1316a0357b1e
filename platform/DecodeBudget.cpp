/*
 * Counts bytes against a limit with atomics, along a chain of states from an inner budget to its
 * outer ones. A budget links to whichever one is current on its thread when it is built, so build
 * it before opening its Scope, and end Scopes in reverse order. Takes and gives walk the whole
 * chain. A charge holds the state itself, not the budget, so its bytes can still be returned after
 * the budget is gone.
 */
#include "platform/DecodeBudget.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace platform {

// Shared with the charges, which may outlive the budget; a part's state
// keeps its outer budget's state, so that a late give-back reaches both.
struct DecodeBudget::State {
    State(std::size_t bytes, std::shared_ptr<State> outerState) : limit(bytes), outer(std::move(outerState)) {}

    bool Take(std::size_t bytes) noexcept
    {
        std::size_t used = inUse.load(std::memory_order_relaxed);
        do {
            // As long as gives match takes, used stays within limit and this subtraction cannot
            // wrap, whereas used + bytes could. With limit 100 and used 80, a take of 30 is
            // refused because 30 > 20.
            if (bytes > limit - used) {
                exhausted.store(true, std::memory_order_relaxed);
                return false;
            }
        } while (!inUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
        // The bytes are already counted here, so a refusal further out must undo them, or they
        // would stay in use with no owner.
        if (outer && !outer->Take(bytes)) {
            inUse.fetch_sub(bytes, std::memory_order_relaxed);
            exhausted.store(true, std::memory_order_relaxed);
            return false;
        }
        // Raised after the outer budgets agreed, so a refused take never shows in the peak. Here
        // used is still the count before this take.
        std::size_t high = peak.load(std::memory_order_relaxed);
        while (used + bytes > high && !peak.compare_exchange_weak(high, used + bytes, std::memory_order_relaxed)) {
        }
        return true;
    }

    std::size_t Available() const noexcept
    {
        const std::size_t used = inUse.load(std::memory_order_relaxed);
        const std::size_t left = used < limit ? limit - used : 0;
        return outer ? std::min(left, outer->Available()) : left;
    }

    void Give(std::size_t bytes) noexcept
    {
        inUse.fetch_sub(bytes, std::memory_order_relaxed);
        if (outer)
            outer->Give(bytes);
    }

    const std::size_t limit;
    const std::shared_ptr<State> outer;
    std::atomic<std::size_t> inUse{0};
    std::atomic<std::size_t> peak{0};
    std::atomic<bool> exhausted{false};
};

namespace {

thread_local DecodeBudget* t_current = nullptr;

} // namespace

DecodeBudget::DecodeBudget(std::size_t limit)
    : m_state(std::make_shared<State>(std::min(limit, kCeiling), t_current ? t_current->m_state : nullptr))
{
}

DecodeBudget::~DecodeBudget() = default;

std::size_t DecodeBudget::Justified(std::uint64_t inputBytes, std::uint32_t bytesPerInputByte) noexcept
{
    // Compared before multiplying, so that no length can wrap the product.
    if (bytesPerInputByte != 0 && inputBytes > kCeiling / bytesPerInputByte)
        return kCeiling;
    // At 200 bytes per input byte, 3 MB justifies 600 MB, while 1 KB is raised to kDefaultLimit,
    // as is a ratio of zero.
    return std::clamp<std::size_t>(static_cast<std::size_t>(inputBytes * bytesPerInputByte), kDefaultLimit, kCeiling);
}

bool DecodeBudget::Take(std::size_t bytes) noexcept
{
    return m_state->Take(bytes);
}

void DecodeBudget::Give(std::size_t bytes) noexcept
{
    m_state->Give(bytes);
}

std::size_t DecodeBudget::Limit() const noexcept
{
    return m_state->limit;
}

std::size_t DecodeBudget::InUse() const noexcept
{
    return m_state->inUse.load(std::memory_order_relaxed);
}

std::size_t DecodeBudget::Available() const noexcept
{
    return m_state->Available();
}

std::size_t DecodeBudget::Peak() const noexcept
{
    return m_state->peak.load(std::memory_order_relaxed);
}

bool DecodeBudget::Exhausted() const noexcept
{
    return m_state->exhausted.load(std::memory_order_relaxed);
}

DecodeBudget* DecodeBudget::Current() noexcept
{
    return t_current;
}

DecodeBudget::Scope::Scope(DecodeBudget& budget) noexcept : m_previous(std::exchange(t_current, &budget)) {}

DecodeBudget::Scope::~Scope()
{
    t_current = m_previous;
}

DecodeBudget::Charge::Charge(Charge&& other) noexcept
    : m_state(std::move(other.m_state)), m_bytes(std::exchange(other.m_bytes, 0))
{
}

DecodeBudget::Charge& DecodeBudget::Charge::operator=(Charge&& other) noexcept
{
    if (this != &other) {
        // What was held goes back first; overwriting m_state alone would leave those bytes
        // counted.
        Release();
        m_state = std::move(other.m_state);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

bool DecodeBudget::Charge::TakeFromCurrent(std::size_t bytes) noexcept
{
    // A new take replaces the old one instead of adding to it, and the old bytes are gone even
    // when the new take is refused.
    Release();
    if (!t_current)
        return true;
    if (!t_current->Take(bytes))
        return false;
    m_state = t_current->m_state;
    m_bytes = bytes;
    return true;
}

void DecodeBudget::Charge::Keep(std::size_t bytes) noexcept
{
    // Can only shrink a charge: holding 100, Keep(40) gives back 60 and Keep(150) changes nothing.
    if (!m_state || bytes >= m_bytes)
        return;
    m_state->Give(m_bytes - bytes);
    m_bytes = bytes;
}

void DecodeBudget::Charge::Release() noexcept
{
    if (m_state)
        m_state->Give(m_bytes);
    // Cleared so that a second Release, or the destructor, gives nothing back twice.
    m_state.reset();
    m_bytes = 0;
}

} // namespace platform

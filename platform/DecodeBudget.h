#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// The memory one decode of outside data may use. Every allocation the decode
// makes (its pictures, canvases, tables and buffers, and the libraries' own
// through their hooks) takes its bytes from the budget first and gives them
// back when freed; a take the budget cannot cover is refused and the decode
// fails there, at the cost of what it had already used.
//
// A decode makes its budget current on its thread with a Scope, so that a
// library's allocation hook finds it through Current(). A budget made while
// another is current on the thread is that one's part: its takes count
// against both, so a nested decode (a cover inside a song) never gets more
// than what is left of the outer one.
class DecodeBudget {
    struct State;

public:
    // What a decode may use where nothing says more: also the least a file
    // may cost, however few its bytes.
    static constexpr std::size_t kDefaultLimit = std::size_t{300} << 20;
    // The most any single decode may use, whatever its input justifies: a
    // panorama of 300 megapixels decoded whole, with a decoder's own tables.
    static constexpr std::size_t kCeiling = std::size_t{3} << 30;

    // A budget of `limit` bytes, or of kCeiling where that is tighter.
    explicit DecodeBudget(std::size_t limit = kDefaultLimit);

    // What `inputBytes` of outside data may cost when each of its bytes can
    // stand for at most `bytesPerInputByte` bytes of decoded memory: never
    // less than kDefaultLimit (a few bytes still get a small picture's
    // decode), never more than kCeiling. A format's ratio bounds what its
    // genuine files need, so a file's cost follows its own bytes, and a
    // small file claiming a huge picture gets no more than the default.
    static std::size_t Justified(std::uint64_t inputBytes, std::uint32_t bytesPerInputByte) noexcept;
    ~DecodeBudget();
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Takes bytes; false, taking nothing, when this budget or one it is part
    // of cannot cover them.
    [[nodiscard]] bool Take(std::size_t bytes) noexcept;
    // Gives back bytes taken before.
    void Give(std::size_t bytes) noexcept;

    std::size_t Limit() const noexcept;
    std::size_t InUse() const noexcept;
    // What a take could still get: the least left of this budget and of the
    // ones it is part of. For a library's own limit.
    std::size_t Available() const noexcept;
    // The most that was in use at once.
    std::size_t Peak() const noexcept;
    // Whether a take was refused: the decode ran out of its budget.
    bool Exhausted() const noexcept;

    // The budget of the decode running on this thread, or null outside one.
    static DecodeBudget* Current() noexcept;

    // Makes a budget current on this thread for its lifetime; the one current
    // before comes back when it ends. Scopes nest and never cross threads.
    class Scope {
    public:
        explicit Scope(DecodeBudget& budget) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DecodeBudget* m_previous;
    };

    // Bytes held by an owner of memory. They go back to their budget when the
    // charge ends, also where the owner (a decoded picture) outlives the
    // decode that made it.
    class Charge {
    public:
        Charge() = default;
        ~Charge() { Release(); }
        Charge(Charge&& other) noexcept;
        Charge& operator=(Charge&& other) noexcept;
        Charge(const Charge&) = delete;
        Charge& operator=(const Charge&) = delete;

        // Takes bytes from the current budget; true and holding nothing where
        // no decode is current on this thread, false where it refuses.
        [[nodiscard]] bool TakeFromCurrent(std::size_t bytes) noexcept;
        // Gives the bytes held back, all of them or those beyond `bytes`.
        void Release() noexcept;
        void Keep(std::size_t bytes) noexcept;
        std::size_t Bytes() const noexcept { return m_bytes; }

    private:
        std::shared_ptr<State> m_state;
        std::size_t m_bytes = 0;
    };

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform

#pragma once

#include <QImage>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

// The pictures a renderer enlarged lately (turned, greyed when the media is
// not there yet, then smoothly scaled up to the style's picture box), so that
// a page painted again copies them instead of scaling them again. An enlargement is known by the serial of the bitmap
// it was made from, which no other bitmap of the run has, so a picture that
// changed is never drawn from an old copy. Holds up to a byte budget and
// lets the least recently drawn go first. UI thread only.
class EnlargementCache {
public:
    struct Key {
        std::uint64_t bitmapSerial = 0;
        int width = 0;
        int height = 0;
        int quarterTurns = 0;
        // The lightening of a greyed picture, 0 for one in colour.
        int greyLightness = 0;
        auto operator<=>(const Key&) const = default;
    };

    explicit EnlargementCache(std::size_t budgetBytes) : m_budget(budgetBytes) {}

    // The enlargement, now the most recently drawn; null when none is kept.
    const QImage* Find(const Key& key);
    // Keeps the enlargement (it shares its pixels) as the most recently
    // drawn, letting the oldest go while the budget is passed; one larger
    // than the whole budget is not kept.
    void Keep(const Key& key, const QImage& enlargement);
    std::size_t Count() const { return m_entries.size(); }
    std::size_t Bytes() const { return m_bytes; }

private:
    using Entries = std::list<std::pair<Key, QImage>>;

    std::size_t m_budget;
    std::size_t m_bytes = 0;
    Entries m_entries; // the most recently drawn first
    std::map<Key, Entries::iterator> m_index;
};

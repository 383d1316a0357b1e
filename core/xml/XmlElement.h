#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

class XmlArena;

// One element of a parsed document: its name, all character data directly
// inside it (untrimmed, in document order), its attributes and its children
// in document order. An element, its texts and its links live in the arena
// of its tree and go with it; nothing frees an element on its own. Names
// and values are UTF-8.
class XmlElement {
public:
    // The children of one name, in document order, seen as elements.
    class ChildRange {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = XmlElement;
            using difference_type = std::ptrdiff_t;
            using pointer = const XmlElement*;
            using reference = const XmlElement&;

            Iterator() = default;
            Iterator(const XmlElement* at, std::string_view name) : m_at(Match(at, name)), m_name(name) {}
            reference operator*() const { return *m_at; }
            pointer operator->() const { return m_at; }
            Iterator& operator++()
            {
                m_at = Match(m_at->m_nextSibling, m_name);
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator old = *this;
                ++*this;
                return old;
            }
            bool operator==(const Iterator& other) const { return m_at == other.m_at; }

        private:
            const XmlElement* m_at = nullptr;
            std::string_view m_name;
        };

        ChildRange(const XmlElement* first, std::string_view name) : m_begin(first, name) {}
        Iterator begin() const { return m_begin; }
        Iterator end() const { return Iterator(); }
        bool empty() const { return m_begin == Iterator(); }

    private:
        Iterator m_begin;
    };

    // A new element in the arena, with a copy of its name and attributes
    // (name, value, name, value, ... as the parser gives them, null-ended).
    static XmlElement& Make(XmlArena& arena, std::string_view name, const char* const* attributes);
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    std::string_view GetName() const { return {m_name, m_nameLength}; }
    std::string_view GetText() const { return {m_text, m_textLength}; }
    void AppendText(XmlArena& arena, std::string_view text);

    // The child belongs to the same arena; it comes after any earlier child.
    void AddChild(XmlElement& child);
    ChildRange GetChildren(std::string_view name) const { return ChildRange(m_firstChild, name); }
    // The first child of that name in document order, or null.
    const XmlElement* GetFirstChild(std::string_view name) const { return Match(m_firstChild, name); }

    [[nodiscard]] bool GetAttribute(std::string_view name, std::string& value) const;

private:
    struct Attribute {
        std::string_view name;
        std::string_view value;
    };

    XmlElement() = default;
    // The element itself or the first sibling after it with that name.
    static const XmlElement* Match(const XmlElement* at, std::string_view name)
    {
        while (at && at->GetName() != name)
            at = at->m_nextSibling;
        return at;
    }

    const char* m_name = nullptr;
    char* m_text = nullptr;
    const Attribute* m_attributes = nullptr;
    const XmlElement* m_firstChild = nullptr;
    XmlElement* m_lastChild = nullptr;
    const XmlElement* m_nextSibling = nullptr;
    std::uint32_t m_nameLength = 0;
    std::uint32_t m_textLength = 0;
    std::uint32_t m_textCapacity = 0;
    std::uint32_t m_attributeCount = 0;
};

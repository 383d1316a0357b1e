#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// One element of a parsed document: its name, all character data directly
// inside it (untrimmed, in document order), its attributes and its children.
// Children are filed by name; those of one name keep their document order.
// An element owns its subtree. Names and values are UTF-8.
class XmlElement {
    using ChildMap = std::multimap<std::string, std::unique_ptr<XmlElement>, std::less<>>;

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
            explicit Iterator(ChildMap::const_iterator it) : m_it(it) {}
            reference operator*() const { return *m_it->second; }
            pointer operator->() const { return m_it->second.get(); }
            Iterator& operator++() { ++m_it; return *this; }
            Iterator operator++(int) { Iterator old = *this; ++m_it; return old; }
            bool operator==(const Iterator& other) const { return m_it == other.m_it; }

        private:
            ChildMap::const_iterator m_it;
        };

        ChildRange(ChildMap::const_iterator first, ChildMap::const_iterator last) : m_begin(first), m_end(last) {}
        Iterator begin() const { return m_begin; }
        Iterator end() const { return m_end; }
        bool empty() const { return m_begin == m_end; }

    private:
        Iterator m_begin;
        Iterator m_end;
    };

    explicit XmlElement(std::string name) : m_name(std::move(name)) {}
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    const std::string& GetName() const { return m_name; }
    const std::string& GetText() const { return m_text; }
    void AppendText(std::string_view text) { m_text.append(text); }

    // Takes ownership and files the child under its name, after any earlier
    // child of the same name.
    XmlElement& AddChild(std::unique_ptr<XmlElement> child);
    ChildRange GetChildren(std::string_view name) const;
    // The first child of that name in document order, or null.
    const XmlElement* GetFirstChild(std::string_view name) const;

    void SetAttribute(std::string name, std::string value);
    [[nodiscard]] bool GetAttribute(std::string_view name, std::string& value) const;

private:
    std::string m_name;
    std::string m_text;
    ChildMap m_children;
    std::map<std::string, std::string, std::less<>> m_attributes;
};

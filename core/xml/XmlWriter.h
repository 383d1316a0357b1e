#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Writes one XML document as UTF-8 text into a growing byte buffer: no white
// space between elements, "/>" for an element that got neither text nor child.
// Every text given is UTF-8 and is written as such, escaped; characters that
// XML 1.0 does not allow are left out so that the output always parses again.
class XmlWriter {
public:
    XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;
    ~XmlWriter();

    // Appends <?xml version="1.0" encoding="UTF-8"?> with no line end.
    void WriteDeclaration();

    void StartElement(std::string_view name);
    // Only while the start tag is still open (before text or a child);
    // ignored otherwise, since it could not be placed anywhere valid.
    void WriteAttribute(std::string_view name, std::string_view value);
    void WriteText(std::string_view text);
    void EndElement();

    // The bytes written so far; the buffer is not zero-terminated.
    const char* GetData() const { return m_buffer.get(); }
    std::size_t GetLength() const { return m_length; }
    std::size_t GetCapacity() const { return m_capacity; }

private:
    enum class Context { Name, Attribute, Text };
    // Where an open element's name stands, as written, in the buffer: its
    // end tag copies it from there.
    struct OpenName {
        std::size_t offset;
        std::size_t length;
    };

    // Grows the buffer once the bytes would reach its capacity.
    void Reserve(std::size_t n)
    {
        if (m_length + n >= m_capacity)
            Grow(n);
    }
    void Grow(std::size_t n);
    void Put(char c)
    {
        Reserve(1);
        m_buffer.get()[m_length++] = c;
    }
    void Append(const char* bytes, std::size_t n)
    {
        Reserve(n);
        std::char_traits<char>::copy(m_buffer.get() + m_length, bytes, n);
        m_length += n;
    }
    void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
    void AppendEscaped(std::string_view text, Context context);
    // Escapes text from i on until at least `end`, in a buffer with room for
    // the worst case; answers where it stopped.
    std::size_t EscapeWithRoom(std::string_view text, std::size_t i, std::size_t end, Context context);
    void AppendEscapedGrowing(std::string_view text, std::size_t i, Context context);
    void CloseStartTag();

    struct Free {
        void operator()(char* bytes) const;
    };

    // malloc'd, so that growing a large buffer need not copy it.
    std::unique_ptr<char, Free> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_length = 0;
    bool m_startTagOpen = false;
    std::vector<OpenName> m_openNames;
};

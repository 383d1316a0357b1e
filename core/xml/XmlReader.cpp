#include "core/xml/XmlReader.h"

#include "core/xml/XmlArena.h"
#include "core/xml/XmlElement.h"

// The system's expat is built with DTD support (Debian's is); its header
// declares the entity amplification limits only when told so.
#ifndef XML_DTD
#define XML_DTD 1
#endif
#include <expat.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// What one element, attribute or text byte is counted as against the tree
// budget: the bytes themselves plus a rough share of the node's bookkeeping.
constexpr std::size_t kElementOverhead = sizeof(XmlElement) + 64;
constexpr std::size_t kAttributeOverhead = 96;

} // namespace

struct XmlReader::State {
    // The whole tree lives here and goes at once with the reader.
    XmlArena arena;
    XML_Parser parser = nullptr;
    XmlElement* root = nullptr;
    std::vector<XmlElement*> open;
    std::size_t bytesFed = 0;
    std::size_t treeBytes = 0;
    bool failed = false;
    const char* limitError = nullptr; // set when a bound stopped the parse

    void Refuse(const char* reason)
    {
        if (!limitError)
            limitError = reason;
        XML_StopParser(parser, XML_FALSE);
    }

    bool Charge(std::size_t bytes)
    {
        treeBytes += bytes;
        if (treeBytes > kMaxTreeBytes) {
            Refuse("document too large");
            return false;
        }
        return true;
    }

    static void XMLCALL OnStart(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<State*>(userData);
        if (self->limitError)
            return;
        if (self->open.size() >= static_cast<std::size_t>(kMaxDepth)) {
            self->Refuse("document nested too deeply");
            return;
        }
        const std::string_view nameText(name);
        if (!self->Charge(kElementOverhead + nameText.size()))
            return;
        for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) {
            if (!self->Charge(kAttributeOverhead + std::strlen(a[0]) + std::strlen(a[1])))
                return;
        }
        XmlElement& element = XmlElement::Make(self->arena, nameText, attributes);
        if (self->open.empty()) {
            if (!self->root)
                self->root = &element;
        } else {
            self->open.back()->AddChild(element);
        }
        self->open.push_back(&element);
    }

    static void XMLCALL OnEnd(void* userData, const XML_Char*)
    {
        auto* self = static_cast<State*>(userData);
        if (!self->open.empty())
            self->open.pop_back();
    }

    static void XMLCALL OnDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<State*>(userData)->Refuse("document type declaration refused");
    }

    static void XMLCALL OnText(void* userData, const XML_Char* text, int length)
    {
        auto* self = static_cast<State*>(userData);
        if (self->limitError || self->open.empty() || length <= 0)
            return;
        if (!self->Charge(static_cast<std::size_t>(length)))
            return;
        self->open.back()->AppendText(self->arena, std::string_view(text, static_cast<std::size_t>(length)));
    }
};

XmlReader::XmlReader() : m_state(std::make_unique<State>())
{
    m_state->parser = XML_ParserCreate(nullptr);
    if (!m_state->parser) {
        // Without a parser every block is refused as a parse error.
        m_state->limitError = "out of memory";
        m_state->failed = true;
        return;
    }
    XML_SetUserData(m_state->parser, m_state.get());
    XML_SetElementHandler(m_state->parser, &State::OnStart, &State::OnEnd);
    XML_SetCharacterDataHandler(m_state->parser, &State::OnText);
    // Entities a document declares for itself may multiply its text; expat
    // refuses a hundredfold growth only past 8 MiB by default, millions of
    // text pieces later. No peer or server needs that: refuse it past 1 MiB.
    XML_SetBillionLaughsAttackProtectionActivationThreshold(m_state->parser, kMaxEntityExpansionBytes);
}

void XmlReader::RefuseDocumentTypes()
{
    if (!m_state->parser)
        return;
    XML_SetStartDoctypeDeclHandler(m_state->parser, &State::OnDoctype);
}

XmlReader::~XmlReader()
{
    if (m_state->parser)
        XML_ParserFree(m_state->parser);
}

bool XmlReader::Parse(const char* data, std::size_t length, bool isFinal)
{
    State& s = *m_state;
    if (s.failed)
        return false;
    if (length > kMaxDocumentBytes - s.bytesFed) {
        s.limitError = "document too large";
        s.failed = true;
        return false;
    }
    s.bytesFed += length;
    if (XML_Parse(s.parser, data, static_cast<int>(length), isFinal ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
        s.failed = true;
    return !s.failed;
}

std::string XmlReader::GetErrorText() const
{
    const State& s = *m_state;
    if (!s.parser)
        return std::string("Parse error at line 0, col 0: ") + s.limitError;
    const char* reason = s.limitError ? s.limitError : XML_ErrorString(XML_GetErrorCode(s.parser));
    return "Parse error at line " + std::to_string(static_cast<int>(XML_GetCurrentLineNumber(s.parser)))
        + ", col " + std::to_string(static_cast<int>(XML_GetCurrentColumnNumber(s.parser))) + ": "
        + (reason ? reason : "");
}

const XmlElement* XmlReader::GetRoot() const
{
    return m_state->root;
}

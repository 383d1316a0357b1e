/*
 * Turns rich text bytes into formatted text in a QTextDocument, in one pass from front to back.
 * Run splits the input into braces, control words and plain characters; ControlWord reads one word
 * with its number, and Apply acts on it. A stack of group states holds formatting and skipping, so
 * an opening brace copies the current state and a closing one brings the outer state back.
 * Characters meet in Text, which drops them or inserts them with the formatting on top of the
 * stack.
 */
#include "ui/controls/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace {

// The base state pushed by Run counts too, so the 256th nested opening brace ends the reading;
// what was inserted before it stays.
constexpr std::size_t kMaxDepth = 256;

// Code page 1252 where it differs from Latin-1 (0x80 to 0x9F); 0 for unused.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes outside 0x80 to 0x9F equal their Latin-1 code. Inside, 0x93 gives index 19 and so 0x201C,
// while the unused 0x81 gives the replacement character.
QChar FromCp1252(int byte)
{
    if (byte >= 0x80 && byte < 0xA0) {
        const char16_t mapped = kCp1252High[static_cast<std::size_t>(byte - 0x80)];
        return mapped != 0 ? QChar(mapped) : QChar(0xFFFD);
    }
    return QChar(static_cast<char16_t>(byte));
}

bool IsSkippedDestination(const QByteArray& word)
{
    static const char* const kSkipped[] = {"fonttbl",  "colortbl", "stylesheet", "info",     "pict",
                                           "object",   "header",   "footer",     "headerl",  "headerr",
                                           "footerl",  "footerr",  "listtable",  "listoverridetable",
                                           "themedata", "colorschememapping", "latentstyles", "datastore",
                                           "xmlnstbl", "rsidtbl",  "generator",  "filetbl",  "revtbl"};
    for (const char* name : kSkipped) {
        if (word == name)
            return true;
    }
    return false;
}

struct GroupState {
    bool skip = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int unicodeSkip = 1;
};

class Reader {
public:
    Reader(const QByteArray& rtf, QTextDocument& document) : m_in(rtf), m_cursor(&document) {}

    bool Run()
    {
        if (!m_in.startsWith("{\\rtf"))
            return false;
        m_stack.push_back(GroupState{});
        while (m_at < m_in.size()) {
            const char c = m_in[m_at++];
            if (c == '{') {
                if (m_stack.size() >= kMaxDepth)
                    return true;
                m_stack.push_back(m_stack.back());
            } else if (c == '}') {
                if (m_stack.size() <= 1)
                    return true;
                m_stack.pop_back();
                // A fallback ends with its group, so an unfinished count must not eat text after
                // the brace.
                m_pendingSkip = 0;
            } else if (c == '\\') {
                ControlWord();
            } else if (c != '\r' && c != '\n') {
                // Goes through unsigned char, since a signed char from 0x80 up would widen to
                // 0xFF80 and above.
                Text(QChar(static_cast<char16_t>(static_cast<unsigned char>(c))));
            }
        }
        return true;
    }

private:
    GroupState& State() { return m_stack.back(); }

    void Text(QChar character)
    {
        // Characters after a \u stand in for readers without Unicode.
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        // Tested after the count above, so characters in a skipped group still use up the
        // fallback.
        if (State().skip)
            return;
        QTextCharFormat format;
        format.setFontWeight(State().bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(State().italic);
        format.setFontUnderline(State().underline);
        m_cursor.insertText(QString(character), format);
    }

    void ControlWord()
    {
        if (m_at >= m_in.size())
            return;
        const char first = m_in[m_at];
        if (first == '\\' || first == '{' || first == '}') {
            ++m_at;
            Text(QChar(static_cast<char16_t>(first)));
            return;
        }
        if (first == '\'') {
            ++m_at;
            const int byte = m_in.mid(m_at, 2).toInt(nullptr, 16);
            // A cut-off escape can push m_at past the end; the loops compare with less-than, so
            // reading just stops.
            m_at += 2;
            Text(FromCp1252(byte));
            return;
        }
        if (first == '*') {
            ++m_at;
            State().skip = true;
            return;
        }
        if (first == '~') {
            ++m_at;
            Text(QChar(0x00A0));
            return;
        }
        if (!std::isalpha(static_cast<unsigned char>(first))) {
            ++m_at;  // other control symbols (\-, \_, \|, \:) show nothing
            return;
        }
        QByteArray word;
        while (m_at < m_in.size() && std::isalpha(static_cast<unsigned char>(m_in[m_at])))
            word.append(m_in[m_at++]);
        bool hasNumber = false;
        long long number = 0;
        bool negative = false;
        if (m_at < m_in.size() && m_in[m_at] == '-') {
            negative = true;
            ++m_at;
        }
        while (m_at < m_in.size() && std::isdigit(static_cast<unsigned char>(m_in[m_at]))) {
            hasNumber = true;
            // Capped at each digit, so a long run of digits can overflow neither here nor in the
            // cast to int below.
            number = std::min(number * 10 + (m_in[m_at++] - '0'), 1'000'000'000LL);
        }
        if (negative)
            number = -number;
        // One space ends the word and is not text; a second one is shown.
        if (m_at < m_in.size() && m_in[m_at] == ' ')
            ++m_at;
        Apply(word, hasNumber, static_cast<int>(number));
    }

    void Apply(const QByteArray& word, bool hasNumber, int number)
    {
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasNumber || number != 0;
        if (IsSkippedDestination(word)) {
            State().skip = true;
        } else if (word == "par" || word == "sect") {
            if (!State().skip)
                m_cursor.insertBlock();
        } else if (word == "line") {
            Text(QChar(QChar::LineSeparator));
        } else if (word == "tab") {
            Text(QLatin1Char('\t'));
        } else if (word == "b") {
            State().bold = on;
        } else if (word == "i") {
            State().italic = on;
        } else if (word == "ul") {
            State().underline = on;
        } else if (word == "ulnone") {
            State().underline = false;
        } else if (word == "plain") {
            State().bold = State().italic = State().underline = false;
        } else if (word == "uc") {
            State().unicodeSkip = std::max(number, 0);
        } else if (word == "u") {
            // Numbers are signed 16-bit, so -3913 means 65536 - 3913 = 61623. The count is set
            // only afterwards, or Text would drop this very character.
            Text(QChar(static_cast<char16_t>(number < 0 ? number + 65536 : number)));
            m_pendingSkip = State().unicodeSkip;
        }
    }

    const QByteArray& m_in;
    qsizetype m_at = 0;
    QTextCursor m_cursor;
    std::vector<GroupState> m_stack;
    int m_pendingSkip = 0;
};

} // namespace

bool ReadRtf(const QByteArray& rtf, QTextDocument& document)
{
    // Emptied before the check, so the document is blank after a false as well.
    document.clear();
    return Reader(rtf, document).Run();
}

#pragma once

#include <string>
#include <vector>

// What a question or notice of the program may be.
enum class PromptKind {
    Notice,   // a message with one OK button
    Question, // yes or no; with a key, a box stops further questions
};

// The answers, as the dialogs end: OK, Yes, No.
inline constexpr int kPromptOk = 1;
inline constexpr int kPromptYes = 6;
inline constexpr int kPromptNo = 7;

// One question or notice: the text of a string id with its arguments, and
// the number option (key) that the member may set to 0 to be asked no more.
struct Prompt {
    unsigned stringId = 0;
    // Stand in, in order, for the text's "%s" marks.
    std::vector<std::string> args;
    // Empty for a prompt that is always shown.
    std::string key;
    PromptKind kind = PromptKind::Notice;

    // The string-table text with the arguments put in; empty for an unknown id.
    std::string Text() const;
};

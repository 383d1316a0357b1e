#pragma once

#include <string>
#include <vector>

// What a question or notice of the program may be.
enum class PromptKind {
    Notice,             // a message with OK; with a key, a box stops showing it
    Question,           // yes or no; with a key, a box stops further questions
    QuestionWithCancel, // yes, no or cancel; with a key, as a question
    Overwrite,          // whether existing files are overwritten: yes, no or cancel
    NoProfile,          // the member has no profile: yes sets it up, no goes on
    SharePrivate,       // before a private album is shared: yes (OK) goes on; with a key, as a question
    SharePublic,        // the same before a public album
};

// The answers, as the dialogs end: OK, Cancel, Yes, No.
inline constexpr int kPromptOk = 1;
inline constexpr int kPromptCancel = 2;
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

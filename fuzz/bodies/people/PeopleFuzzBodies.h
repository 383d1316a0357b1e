#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The checks of the people code's readers of outside text, which stand on
// the people subsystem.

// A chat message body as a contact sends it, split into text, links and
// emoticons: the pieces put together give the body back, every link and
// emoticon is one the tokenizer knows, no text piece holds a place where one
// starts, and a link opens only as an http or https address.
std::string FuzzChatBody(const std::uint8_t* data, std::size_t size);

// A vCard file read into the address-book records the e-mail dialogs offer:
// every record holds an address the file gave, whole, with an "@" in it, and
// one record per address.
std::string FuzzVCardFile(const std::uint8_t* data, std::size_t size);

// A chat invitation from a contact or of the user's own, shown in the
// conversation: byte 0 says whether it comes in (bit 0), is rated adult
// (bit 1), its kind (bits 2-3: file, album, audio, video) and whether the
// rest is its picture text as sent (bit 4 clear) or a picture, sent as its
// Base64 text (bit 4 set). An invitation is shown with a picture of at most
// the thumbnail side, or refused with nothing shown.
std::string FuzzChatInvite(const std::uint8_t* data, std::size_t size);

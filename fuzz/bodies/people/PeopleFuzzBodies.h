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

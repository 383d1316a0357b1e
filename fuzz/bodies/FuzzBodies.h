#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The checks of the fuzz targets, one function per parser of outside input.
// Each takes any bytes and answers an empty string when the parser behaved,
// or a description of what went wrong. The fuzzers abort on a description;
// the corpus test reports it.

// XmlReader, fed the whole text at once and again in blocks: both must agree.
std::string FuzzXmlReader(const std::uint8_t* data, std::size_t size);
// csm::message read from XML; a message read once must write, read back and
// write again to the same bytes. The relayed peer messages and server action
// bodies in the text of its pending actions are read and checked alike.
std::string FuzzServerMessage(const std::uint8_t* data, std::size_t size);
// The same for ccm::message and for ccm::StreamDescriptor.
std::string FuzzPeerMessage(const std::uint8_t* data, std::size_t size);
// Base64 decoding into a buffer of exactly the announced length, and one byte short.
std::string FuzzBase64Decode(const std::uint8_t* data, std::size_t size);

// Relay frames read from a byte stream, all at once and in chunks of several
// sizes: both must find the same frames; every packet read must fit the
// receiver limits and write back to a frame of its size that reads again.
std::string FuzzRelayFrame(const std::uint8_t* data, std::size_t size);

// An xBase table with its memo file: every row, field and memo read stays
// inside the files and gives UTF-8 texts. Input: memo layout byte, table
// length (four bytes, little-endian), table bytes, memo bytes.
std::string FuzzXBaseTable(const std::uint8_t* data, std::size_t size);
// A table of the previous version's database as the conversion copies it:
// byte 0 picks the table (of the 17 the conversion copies); the rest is its
// file as FuzzXBaseTable takes one (memo layout, table length, table, memo),
// written under the table's name. The table converts into a fresh main
// database or is refused, and converted again it gives the same outcome.
std::string FuzzOldDatabase(const std::uint8_t* data, std::size_t size);
// A discovery datagram: one that reads must write, read back and write
// again to the same bytes.
std::string FuzzDiscoveryDatagram(const std::uint8_t* data, std::size_t size);
// A network directory document as the fetch receives it: a document that
// reads writes back to itself, a refused one stores nothing, and one that is
// taken routes every MessageID as it says.
std::string FuzzNetworkDirectory(const std::uint8_t* data, std::size_t size);
// A peer packet body, plain or compressed with any claimed length: only
// 0 or "invalid packet", and a compressed body gives exactly the text
// length it claims.
std::string FuzzPeerBody(const std::uint8_t* data, std::size_t size);
// A peer packet body's signature checked against the sender's stored key.
// Byte 0 picks the key (0: the sender's own, 1: none, 2: the text that
// follows), byte 1 is the signature text's length and, for a key of the
// input, byte 2 the key text's length; then those texts and the body. Only
// the three signature states come back; the sender's own signature over the
// body holds and stops holding when the body changes; no key or no
// signature gives "unknown", and with the sender's key only its signature
// holds.
std::string FuzzPeerSignature(const std::uint8_t* data, std::size_t size);

// A stream control document: one that reads must write, read back and write
// again to the same bytes.
std::string FuzzStreamControl(const std::uint8_t* data, std::size_t size);
// Stream packets as a peer sends them, in order, to a fresh stream manager
// over a relay without connections. Input: records of kind (bit 0: control),
// stream (0..3), "StreamSeqNum", body length (two bytes, big-endian), body.
// Handling answers only relay result codes, never buffers past its limit and
// registers no more streams than were opened.
std::string FuzzStreamPackets(const std::uint8_t* data, std::size_t size);

// A server's reply to a download, as sent (status line, headers and body),
// taken the way avatar pictures are: into a buffer one byte larger than
// allowed. The buffer never holds more than its size or than the reply.
std::string FuzzDownloadReply(const std::uint8_t* data, std::size_t size);
// A hosted upload session against the server's replies: byte 0 says
// whether the rest is the reply that opens the session (an XML message,
// bit 0 set; its endpoint is where the item goes) or the reply to the
// item's PUT, as sent (bit 0 clear). The session opens only with an
// endpoint, and every step answers a result code of the transfers.
std::string FuzzUploadReply(const std::uint8_t* data, std::size_t size);

// What a fuzz entry returns for a check's answer: prints the fault and aborts
// when there is one, so that libFuzzer keeps the input.
int FuzzVerdict(const std::string& fault);

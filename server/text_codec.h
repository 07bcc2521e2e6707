#pragma once
// Text helpers of the catalogue service: every text it keeps and sends is
// UTF-8; these turn what it finds on disk (GBK lyric files, GBK file names,
// UTF-16 tags) into UTF-8 and prepare texts for matching and for URLs.
// Pure functions: no shared state, never block, never throw.
#include <string>
#include <string_view>

namespace server {

// GB18030 (a superset of GBK) → UTF-8. Bytes that are not valid GB18030 come
// out as "?" and the conversion goes on.
std::string gb18030_to_utf8(std::string_view bytes);

// Decodes the bytes of a text file of unknown encoding: a UTF-8 or UTF-16 byte
// order mark decides; otherwise valid UTF-8 stays as it is and anything else is
// read as GB18030. The mark is dropped.
std::string text_file_to_utf8(std::string_view bytes);

// True when `bytes` read as GBK give only Chinese text: every byte of 0x81 and
// above leads a well-formed GBK pair, and every non-ASCII character decoded is a
// CJK ideograph, CJK punctuation or a full-width form. Used to tell GBK from
// Latin-1 in old tags.
bool looks_like_gbk_text(std::string_view bytes);

// A name from the file system as UTF-8: kept when valid, else read as GB18030.
std::string file_name_to_utf8(std::string_view bytes);

// The lower-case form used for case-insensitive matching: Unicode lower case
// (per the C library's tables) with full-width ASCII folded to ASCII. Invalid
// UTF-8 bytes are kept as they are.
std::string fold_for_match(std::string_view utf8);

// Percent-encodes every byte except unreserved characters (A-Z a-z 0-9 - . _ ~)
// and "/", for putting a relative file path into a URL.
std::string percent_encode_path(std::string_view bytes);

// Escapes control characters (C0, DEL and C1), the bidi overrides and isolates,
// and bytes that are not valid UTF-8 as \xNN (each byte), so a hostile request
// cannot forge, break or disguise lines of the request log.
std::string printable_for_log(std::string_view bytes);

}  // namespace server

#pragma once
// HTML character references in names that outside services send as markup
// ("Golden&nbsp;Hour", "Lin &amp; Wei"). Pure functions on GBK texts.
#include <string>
#include <string_view>

namespace text {

// `gbk` with every character reference replaced by its character, in one
// pass (so "&amp;lt;" becomes "&lt;"): "&nbsp;" (a plain space), "&amp;",
// "&lt;", "&gt;", "&quot;", "&apos;", "&#NNN;" and "&#xHH;". A reference that
// names nothing known, or no character (zero, a surrogate, beyond U+10FFFF),
// stays as it stands, and so does a bare "&".
std::string decode_html_entities(std::string_view gbk);

}  // namespace text

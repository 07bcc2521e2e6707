/*
 * Reads and writes INI entries by loading the whole file on each call and splitting it into lines
 * that keep their own endings. Headers and key=value lines are recognised by small parsers that
 * step over GBK double-byte characters. A read returns the first matching key inside a matching
 * section. A write finds either the key's line or a place to insert it, then rebuilds the text
 * line by line, so every other line keeps its bytes and ending. A file stored as UTF-8 with a
 * byte-order mark is converted to GBK on load and back on write.
 */
#include "platform/profile.h"

#include <optional>
#include <vector>

#include "platform/files.h"
#include "text/ascii.h"
#include "text/gbk.h"

namespace platform {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct Line {
  std::string_view text;    // without its line break
  std::string_view ending;  // "\r\n", "\n", "\r" or "" for the last line
};

// Example: "a\r\nb\rc" gives ("a", "\r\n"), ("b", "\r"), ("c", ""). Empty content gives no lines,
// and a final break adds no empty last line.
std::vector<Line> split_lines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back({content.substr(start), {}});
      break;
    }
    // "\r\n" counts as one break only when both bytes are present; a lone "\r" ends a line by
    // itself.
    std::size_t brk =
        (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') ? 2 : 1;
    lines.push_back({content.substr(start, end - start), content.substr(end, brk)});
    start = end + brk;
  }
  return lines;
}

// Only spaces and tabs are trimmed; an all-blank text gives an empty one.
std::string_view trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Position of byte `c` in a GBK text, stepping over double-byte characters.
std::size_t find_char(std::string_view s, char c) {
  // Stepping by whole characters means a trail byte equal to `c` is not taken for it.
  for (std::size_t i = 0; i < s.size(); i += text::char_length(s, i))
    if (s[i] == c) return i;
  return std::string_view::npos;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (static_cast<unsigned char>(x) >= 0x80) {
      // A double-byte character compares as it stands.
      if (x != y || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (text::ascii_lower(x) != text::ascii_lower(y)) return false;
  }
  return true;
}

// The section a header line opens, or nullopt when the line is no header.
std::optional<std::string_view> section_of(std::string_view line) {
  std::string_view t = trim(line);
  // Example: "[Main" with no closing bracket names "Main"; text after the first "]" is ignored.
  if (t.empty() || t[0] != '[') return std::nullopt;
  t.remove_prefix(1);
  std::size_t close = find_char(t, ']');
  return trim(close == std::string_view::npos ? t : t.substr(0, close));
}

struct Entry {
  std::string_view key;
  std::string_view value;
};

// A "key=value" line; comments, blank lines and lines without "=" give none.
std::optional<Entry> entry_of(std::string_view line) {
  std::string_view t = trim(line);
  if (t.empty() || t[0] == ';') return std::nullopt;
  // Only the first "=" splits, so "url = a=b" gives the key "url" and the value "a=b".
  std::size_t eq = find_char(t, '=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Entry{trim(t.substr(0, eq)), trim(t.substr(eq + 1))};
}

std::string_view unquote(std::string_view v) {
  // Only one matching pair is removed: "'x'" gives x, "'x\"" stays as it is, and a single quote on
  // its own is kept.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Example: buffer 4 with "ab" then a double-byte character: the limit is 3, and the character
// would end at 4, so "ab" is returned. A zero buffer gives "".
std::string cut_to_buffer(std::string_view s, std::size_t buffer_size) {
  if (buffer_size == 0) return {};
  std::size_t limit = buffer_size - 1;
  if (s.size() <= limit) return std::string(s);
  std::size_t end = 0;
  while (end < limit) {
    std::size_t n = text::char_length(s, end);
    if (end + n > limit) break;
    end += n;
  }
  return std::string(s.substr(0, end));
}

// The file's content as GBK text, and whether it was stored as UTF-8 with a
// byte-order mark (then it is written back the same way).
struct Content {
  std::string text;
  bool utf8 = false;
};

Content load(std::string_view file) {
  Content c;
  std::optional<std::string> bytes = read_whole_file(file);
  // A missing or unreadable file reads as empty, so a read falls back and a write creates the
  // file.
  if (!bytes) return c;
  if (std::string_view(*bytes).substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    c.utf8 = true;
    c.text = text::utf8_to_gbk(std::string_view(*bytes).substr(kUtf8Bom.size()));
  } else {
    c.text = std::move(*bytes);
  }
  return c;
}

bool has_line_break(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string read_profile_string(std::string_view file, std::string_view section,
                                std::string_view key, std::string_view fallback,
                                std::size_t buffer_size) {
  Content content = load(file);
  bool in_section = false;
  for (const Line& line : split_lines(content.text)) {
    if (auto name = section_of(line.text)) {
      // Every header resets the flag, so a later section with the same name is searched as well.
      in_section = same_name(*name, section);
      continue;
    }
    if (!in_section) continue;
    if (auto entry = entry_of(line.text); entry && same_name(entry->key, key))
      return cut_to_buffer(unquote(entry->value), buffer_size);
  }
  // Only trailing spaces, not tabs, are removed; a fallback of spaces alone gives "".
  std::size_t end = fallback.find_last_not_of(' ');
  return cut_to_buffer(fallback.substr(0, end == std::string_view::npos ? 0 : end + 1),
                       buffer_size);
}

bool write_profile_string(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view value) {
  if (has_line_break(section) || has_line_break(key) || has_line_break(value)) return false;
  Content content = load(file);
  std::vector<Line> lines = split_lines(content.text);
  std::string_view eol = "\r\n";
  // New lines take the first line's ending; an empty file or a single unbroken line uses "\r\n".
  if (!lines.empty() && !lines.front().ending.empty()) eol = lines.front().ending;

  // Where the key stands, in the first section of that name that holds it.
  std::optional<std::size_t> key_line;
  bool in_section = false;
  for (std::size_t i = 0; i < lines.size() && !key_line; ++i) {
    if (auto name = section_of(lines[i].text)) {
      in_section = same_name(*name, section);
    } else if (in_section) {
      if (auto entry = entry_of(lines[i].text); entry && same_name(entry->key, key)) key_line = i;
    }
  }
  // Where a missing key goes: after the last entry of the first section of
  // that name (or after its header), before blank lines and comments that follow.
  std::optional<std::size_t> insert_after;
  for (std::size_t i = 0; i < lines.size() && !key_line; ++i) {
    auto name = section_of(lines[i].text);
    // Stops at the next header after the first matching section, so a missing key joins only that
    // section.
    if (insert_after && name) break;
    if (name && same_name(*name, section))
      insert_after = i;
    else if (insert_after && entry_of(lines[i].text))
      insert_after = i;
  }

  std::string out;
  auto append_line = [&](std::string_view text, std::string_view ending) {
    out += text;
    out += ending;
  };
  auto new_entry = [&] { return std::string(key) + "=" + std::string(value); };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (key_line && *key_line == i) {
      std::string_view t = trim(lines[i].text);
      // The key keeps its spelling as written; the line's indentation and old value go. Example: "
      // Name = old" becomes "Name=new".
      std::string_view written_key = trim(t.substr(0, find_char(t, '=')));
      append_line(std::string(written_key) + "=" + std::string(value), lines[i].ending);
      continue;
    }
    std::string_view ending = lines[i].ending;
    // When the insertion line is the last one and has no break, it gets one so the new entry
    // starts on its own line.
    if (!key_line && insert_after && *insert_after == i && ending.empty()) ending = eol;
    append_line(lines[i].text, ending);
    if (!key_line && insert_after && *insert_after == i) append_line(new_entry(), eol);
  }
  if (!key_line && !insert_after) {
    // Adds a break first when the last line has none, so the new header does not join it.
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
    append_line("[" + std::string(section) + "]", eol);
    append_line(new_entry(), eol);
  }
  // Converted back and the mark restored, so the file keeps the encoding it was loaded in.
  if (content.utf8) out = std::string(kUtf8Bom) + text::gbk_to_utf8(out);
  return write_whole_file(file, out);
}

}  // namespace platform

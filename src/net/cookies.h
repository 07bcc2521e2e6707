#pragma once
// The program's own cookie jar: a cookie text is "name=value" entries
// separated by ";" (written as "; "). Pure functions, never fail.
#include <string>
#include <string_view>

namespace net {

// Folds the cookies a reply set (`new_cookies`) into the jar that was sent
// (`old_jar`): spaces are removed from both (written back), new values replace
// old ones of the same name, entries ending "=deleted" disappear, the rest
// keep their order. The merged jar is stored in `old_jar` and returned.
std::string merge_cookies(std::string& old_jar, std::string& new_cookies);

// The name of a cookie entry: the part before its first "=", spaces trimmed;
// an entry without "=" is its own name. Compared with case.
std::string cookie_name(std::string_view entry);

}  // namespace net

#pragma once
// The script every document's engine is loaded with: the member counter
// `get__count`, a JSON implementation for engines that lack one, `toJSON`
// methods, and the `toJSONString`/`parseJSON` members of Object.prototype.
#include <string_view>

namespace json {

std::string_view stored_script();

}  // namespace json

#pragma once
// The script every document's engine is loaded with: the member counter
// `get__count`, a JSON implementation for engines that lack one, `toJSON`
// methods, and the `toJSONString`/`parseJSON` members of Object.prototype.
#include <string_view>

#include "platform/script_control.h"

namespace json {

// The whole script, as one text.
std::string_view stored_script();
// Loads the script into `engine` (language chosen), with the same effect as
// AddCode of the whole text; false when a part failed.
bool load_stored_script(platform::ScriptControl& engine);

}  // namespace json

#pragma once
// The script control: one JavaScript engine per instance (Duktape underneath),
// driven by script texts. Texts cross this interface in the program's code page
// 936; the engine's own strings never leave it.
//
// Every call blocks until the engine is done. The engine has no execution
// time-out, so only the program's own script texts may be run through
// `add_code` and `eval`; untrusted text (a service reply) goes through
// `load_json`, which never executes it. An instance and its engine belong to
// the thread that created it.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace platform {

// What `eval` yields: a text, a number or a boolean; std::monostate ("nothing")
// on a script error or for a value that has none of those forms (undefined,
// null, an object, a function).
using ScriptValue = std::variant<std::monostate, std::string, double, bool>;

class ScriptControl {
 public:
  // Memory an engine may take before its allocations fail (bytes).
  static constexpr std::size_t kDefaultMemoryLimit = std::size_t{512} << 20;

  // A new engine with no language chosen yet; nullptr when the engine cannot be
  // created (the component is missing), e.g. when `memory_limit` is too small.
  static std::unique_ptr<ScriptControl> create(std::size_t memory_limit = kDefaultMemoryLimit);

  ~ScriptControl();
  ScriptControl(const ScriptControl&) = delete;
  ScriptControl& operator=(const ScriptControl&) = delete;

  // The "Language" property. Only "JavaScript" (or "JScript"), in any case, is
  // served; any other name returns false and leaves the engine unusable until a
  // served one is set. `add_code` and `eval` fail until then.
  bool set_language(std::string_view language);
  const std::string& language() const { return language_; }

  // "AddCode": runs `code` as a program in the engine's global scope, so its
  // declarations become globals. false on a script error (nothing is rolled back).
  bool add_code(std::string_view code);

  // "Eval": evaluates `expression` in the global scope and gives its value.
  ScriptValue eval(std::string_view expression);

  // Decodes `json_text` with the engine's JSON parser and stores the value in
  // the global variable `variable`. The text is data: it is never compiled or
  // run. false (and `variable` untouched) when it is not one JSON value.
  bool load_json(std::string_view variable, std::string_view json_text);

  // The value `eval` gives for `variable` followed by `path`, read without
  // compiling a script: each step is a member access as in script (inherited
  // members, a text's characters and "length" included), and a step below null
  // or undefined gives nothing. Only plain paths are served: steps ".name" and
  // "[index]", the first without its dot, names of ASCII letters, digits, "_"
  // and "$" not starting with a digit, indexes a whole number from 0 written
  // without leading zeros (at most nine digits). Any other path gives
  // std::nullopt, and the caller evaluates it as script.
  std::optional<ScriptValue> read_plain_path(std::string_view variable, std::string_view path);

 private:
  struct Engine;
  explicit ScriptControl(std::unique_ptr<Engine> engine);
  bool usable() const;

  std::unique_ptr<Engine> engine_;
  std::string language_;
};

// The usual coercions of an `eval` result, as the program takes them.
// Text: a number with up to 15 significant digits, a boolean as "true"/"false",
// nothing as "".
std::string script_value_text(const ScriptValue& value);
// Number: a text that is a number as a whole (spaces around it allowed) converts,
// any other text and nothing give 0, a boolean gives 1 or 0.
double script_value_number(const ScriptValue& value);
// Boolean: a boolean as it is, a number other than 0, a text "true" in any case;
// everything else false.
bool script_value_bool(const ScriptValue& value);

}  // namespace platform

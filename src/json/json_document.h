#pragma once
// A JSON document held in a script engine. Every service reply is read through
// it: `parse` the reply, then read values by member path.
//
// A path is script member-access text relative to the document: member names
// joined by dots, array elements by an index in brackets ("data.list[3].rid");
// a path starting with "[" indexes the document itself ("[0].name"). Paths and
// the value/expression texts of the changing operations are run as script, so
// build them from the program's own texts and numbers only, never from reply
// content. Reply text enters only through `parse`, which loads it as data.
//
// All texts are in code page 936. Every call blocks until the engine is done and
// never throws: a failed call (a script error, a missing member, no engine)
// gives the empty value of its result type: "", 0, false, or a document without
// an engine. A document and its clones must stay on the thread that made them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script_control.h"

namespace json {

// Type codes given by `get_type` and taken by `reset`.
inline constexpr int kTypeNull = 0;  // null or undefined (or missing)
inline constexpr int kTypeBoolean = 1;
inline constexpr int kTypeNumber = 2;
inline constexpr int kTypeObject = 4;
inline constexpr int kTypeArray = 5;
inline constexpr int kTypeString = 6;
inline constexpr int kTypeOther = -1;

class JsonDocument {
 public:
  // Makes a new engine, or nullptr when none can be made.
  using EngineFactory = std::function<std::shared_ptr<platform::ScriptControl>()>;

  // An empty object document named "da" on a fresh engine (`init` is run).
  JsonDocument();
  // The same, with engines made by `create_engine` (also for every `parse`).
  explicit JsonDocument(EngineFactory create_engine);
  // Runs `destroy`.
  ~JsonDocument();
  JsonDocument(JsonDocument&& other) noexcept;
  JsonDocument& operator=(JsonDocument&& other) noexcept;
  // Copies would share one engine silently; say so with `clone`.
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  // Drops this document's reference to its engine (clones keep theirs) and its
  // name; afterwards every operation gives empty values. Safe to call twice.
  void destroy();
  // A second document with the same name on the same engine (shared: changes
  // through one are seen by the other; either may be destroyed first).
  JsonDocument clone() const;
  // Replaces the engine by a fresh one holding the stored script and an empty
  // object document (this also brings a destroyed document back). When no
  // engine can be made (component missing) the document holds none.
  void init();

  // Loads `text`, a JSON text, as the whole document on a fresh engine. The
  // text is decoded as data, never run. false when there is no engine, when
  // `text` is not one JSON value, or when it is `null`; true otherwise.
  bool parse(std::string_view text);
  // The whole document as JSON text.
  std::string to_json();

  // Sets the member at `path` (dot-joined after the name). Without `is_object`
  // the value is stored as a string, inserted between single quotes unescaped
  // (a quote or line break in it makes the call fail, a backslash starts an
  // escape). With `is_object` the value is script evaluated as the member; an
  // empty value is first replaced by "{}", in `value` too.
  void set_member(std::string_view path, std::string& value, bool is_object);
  // Sets the member at `path` to the value of the script `expression`.
  void set_member_expr(std::string_view path, std::string_view expression);
  // Sets the member at `path` to `number` (13 significant digits).
  void set_number(std::string_view path, double number);
  // The member at `path` as a number (a numeric text converts); 0 on failure.
  double get_number(std::string_view path);
  // The member at `path` as JSON text; "" when missing.
  std::string get_member_json(std::string_view path);
  // The value at `path`: as JSON text with `as_json`; otherwise a string's
  // characters without quotes, a number as its digits ("%.13g": an integer has
  // no point), a boolean as "true"/"false", and "" for a missing member, a path
  // below a missing member, null, an object or an array.
  std::string get_text(std::string_view path, bool as_json = false);
  // The value at `path` as a new document on an engine of its own.
  JsonDocument get_object(std::string_view path);
  // The number of elements of the array (or members of the object) at `path`,
  // the document itself when `path` is empty. 0 when missing or when the value
  // is not an array or object (a text's characters are not counted).
  int get_count(std::string_view path = "");

  // Appends `value` to the array at `path` (the document itself when empty),
  // first making it an empty array when it is not one. Quoting as `set_member`.
  void push(std::string_view value, std::string_view path = "", bool is_object = false);
  // Element `index` (from 0) of the array at `path` as a new document.
  JsonDocument get_item_object(int index, std::string_view path = "");
  // Element `index` of the array at `path`: as JSON text with `as_json`,
  // otherwise as text (a string's characters, a number with up to 15 digits).
  std::string get_item_text(int index, std::string_view path = "", bool as_json = false);
  // Sets element `index` of the document itself (the document is the array).
  void set_item(int index, std::string_view value, bool is_object);
  // Removes element `index` of the document itself, closing the gap.
  void delete_item(int index);
  // Removes the array element named by `path`, which ends in an index in
  // brackets ("data.list[2]", "[2]" for the document itself; the last bracket
  // counts: "a[1][2]" is element 2 of a[1]). A path that does not end so, or
  // whose index is not a whole number from 0, changes nothing.
  void delete_item_at(std::string_view path);
  // Removes the member at `path`.
  void delete_member(std::string_view path);
  // Makes the document an empty object (codes 0 and 4) or an empty array
  // (code 5); any other code changes nothing.
  void reset(int type_code);
  // Replaces the whole document by `value` (quoting as `set_member`); true when
  // the value was stored.
  bool set_root(std::string_view value, bool is_object);
  // true when the member at `path` is neither null nor missing.
  bool exists(std::string_view path);
  // Replaces `names` by the member names (or array indexes) at `path`, the
  // document itself when empty, in the engine's order; returns their number.
  int member_names(std::vector<std::string>& names, std::string_view path = "");
  // The type code of the value at `path` (the document itself when empty; a
  // path starting with "[" indexes it): kTypeNull also for a missing member
  // and when there is no engine, kTypeOther for a path that fails (below a
  // missing member) and for functions.
  int get_type(std::string_view path = "");
  // Makes the document an empty object.
  void clear();
  // The engine, shared; nullptr when there is none.
  std::shared_ptr<platform::ScriptControl> script_object() const;

  // The script variable holding the document ("da"; "" after `destroy`).
  const std::string& name() const { return name_; }
  bool has_engine() const { return engine_ != nullptr; }

 private:
  JsonDocument(std::string name, std::shared_ptr<platform::ScriptControl> engine,
               EngineFactory create_engine);

  // Loads `text` as data into the current engine (see `parse`).
  bool load(std::string_view text);
  platform::ScriptValue eval(const std::string& script);
  std::string eval_text(const std::string& script);
  // The value at a plain `path` (see ScriptControl::read_plain_path) read
  // without a script; std::nullopt for any other path.
  std::optional<platform::ScriptValue> read_plain(std::string_view path);
  // Script expressions for a path below the document. `dotted_path` always
  // writes "da." + path; `indexable_path` appends a path that starts with "["
  // directly ("da[0]"). The `_or_root` forms give the document itself for "".
  std::string dotted_path(std::string_view path) const;
  std::string indexable_path(std::string_view path) const;
  std::string dotted_path_or_root(std::string_view path) const;
  std::string indexable_path_or_root(std::string_view path) const;
  JsonDocument document_from_json(const std::string& json_text) const;

  std::string name_;
  std::shared_ptr<platform::ScriptControl> engine_;
  EngineFactory create_engine_;
  // The engine is as `init` left it and nobody else holds it, so `parse` may
  // take it as its fresh engine instead of starting another.
  mutable bool untouched_ = false;
};

}  // namespace json

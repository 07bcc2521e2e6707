#include "json/json_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "json/stored_script.h"

namespace json {
namespace {

constexpr const char* kDocumentName = "da";

std::shared_ptr<platform::ScriptControl> create_default_engine() {
  return platform::ScriptControl::create();
}

std::string format_13g(double number) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.13g", number);
  return buffer;
}

std::string quoted(std::string_view value, bool is_object) {
  std::string q = is_object ? "" : "'";
  return q + std::string(value) + q;
}

}  // namespace

JsonDocument::JsonDocument() : JsonDocument(create_default_engine) {}

JsonDocument::JsonDocument(EngineFactory create_engine)
    : name_(kDocumentName), create_engine_(std::move(create_engine)) {
  init();
}

JsonDocument::JsonDocument(std::string name, std::shared_ptr<platform::ScriptControl> engine,
                           EngineFactory create_engine)
    : name_(std::move(name)),
      engine_(std::move(engine)),
      create_engine_(std::move(create_engine)) {}

JsonDocument::~JsonDocument() {
  destroy();
}

JsonDocument::JsonDocument(JsonDocument&& other) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept = default;

void JsonDocument::destroy() {
  engine_.reset();
  untouched_ = false;
  name_.clear();
}

JsonDocument JsonDocument::clone() const {
  untouched_ = false;
  return JsonDocument(name_, engine_, create_engine_);
}

std::shared_ptr<platform::ScriptControl> JsonDocument::script_object() const {
  untouched_ = false;
  return engine_;
}

void JsonDocument::init() {
  engine_.reset();
  untouched_ = false;
  if (name_.empty()) name_ = kDocumentName;
  std::shared_ptr<platform::ScriptControl> engine = create_engine_ ? create_engine_() : nullptr;
  if (!engine || !engine->set_language("JavaScript")) return;
  load_stored_script(*engine);
  engine->eval("var " + name_ + "={}");
  engine_ = std::move(engine);
  untouched_ = true;
}

bool JsonDocument::parse(std::string_view text) {
  // A fresh engine each time, so nothing of an earlier document survives. One
  // that `init` has just made and nothing has used yet is fresh already.
  if (!engine_) return false;
  if (!untouched_ || engine_.use_count() != 1) init();
  return load(text);
}

bool JsonDocument::load(std::string_view text) {
  if (!engine_) return false;
  eval("var " + name_ + "=null");
  // The reply is decoded as data: handing it to the script compiler would let
  // any reply run code, and the engine cannot stop a script that never ends.
  engine_->load_json(name_, text);
  return platform::script_value_bool(eval("null !=" + name_));
}

std::string JsonDocument::to_json() {
  return eval_text("JSON.stringify(" + name_ + ")");
}

void JsonDocument::set_member(std::string_view path, std::string& value, bool is_object) {
  if (is_object) {
    if (value.empty()) value = "{}";
    eval(dotted_path(path) + "= eval(" + value + ")");
  } else {
    eval(dotted_path(path) + "='" + value + "'");
  }
}

void JsonDocument::set_member_expr(std::string_view path, std::string_view expression) {
  eval(dotted_path(path) + "= eval(" + std::string(expression) + ")");
}

void JsonDocument::set_number(std::string_view path, double number) {
  eval(dotted_path(path) + "=" + format_13g(number));
}

double JsonDocument::get_number(std::string_view path) {
  // The path always follows a dot here, so "[0]" is no path at all.
  if (path.empty() || path.front() != '[') {
    if (auto value = read_plain(path)) return platform::script_value_number(*value);
  }
  return platform::script_value_number(eval(dotted_path(path)));
}

std::string JsonDocument::get_member_json(std::string_view path) {
  return eval_text("JSON.stringify(" + dotted_path(path) + ")");
}

std::string JsonDocument::get_text(std::string_view path, bool as_json) {
  if (as_json) return eval_text("JSON.stringify(" + indexable_path(path) + ")");
  // One evaluation gives the value with its type: a number is shown with 13
  // significant digits, so whole numbers (ids) have no point.
  std::optional<platform::ScriptValue> plain = read_plain(path);
  platform::ScriptValue value = plain ? std::move(*plain) : eval(indexable_path(path));
  if (const auto* number = std::get_if<double>(&value)) return format_13g(*number);
  return platform::script_value_text(value);
}

JsonDocument JsonDocument::get_object(std::string_view path) {
  if (!engine_) return JsonDocument(name_, nullptr, create_engine_);
  return document_from_json(eval_text("JSON.stringify(" + indexable_path(path) + ")"));
}

int JsonDocument::get_count(std::string_view path) {
  // Only arrays and objects have items: counting a text's characters would
  // make the readers fill rows from a reply that holds an error message.
  double count = platform::script_value_number(
      eval("(function(c){return c!==null&&typeof c=='object'?get__count(c):0})(" +
           indexable_path_or_root(path) + ")"));
  if (!(count > 0)) return 0;
  return static_cast<int>(std::min(count, static_cast<double>(std::numeric_limits<int>::max())));
}

void JsonDocument::push(std::string_view value, std::string_view path, bool is_object) {
  std::string p = dotted_path_or_root(path);
  eval("if (Object.prototype.toString.call(" + p + ") != '[object Array]') { " + p +
       "=new Array();} " + p + ".push(" + quoted(value, is_object) + ")");
}

JsonDocument JsonDocument::get_item_object(int index, std::string_view path) {
  if (!engine_) return JsonDocument(name_, nullptr, create_engine_);
  return document_from_json(eval_text("JSON.stringify(" + dotted_path_or_root(path) + "[" +
                                      std::to_string(index) + "])"));
}

std::string JsonDocument::get_item_text(int index, std::string_view path, bool as_json) {
  std::string item = dotted_path_or_root(path) + "[" + std::to_string(index) + "]";
  if (as_json) return eval_text("JSON.stringify(" + item + ")");
  return eval_text(item);
}

void JsonDocument::set_item(int index, std::string_view value, bool is_object) {
  eval(name_ + "[" + std::to_string(index) + "]=" + quoted(value, is_object));
}

void JsonDocument::delete_item(int index) {
  eval(name_ + ".splice(" + std::to_string(index) + ",1)");
}

void JsonDocument::delete_item_at(std::string_view path) {
  // The last bracket names the element, so "a[1][2]" removes element 2 of a[1];
  // a path that goes on past it ("list[2].name") would otherwise lose the whole
  // element.
  if (path.empty() || path.back() != ']') return;
  std::size_t open = path.rfind('[');
  if (open == std::string_view::npos) return;
  std::string_view index = path.substr(open + 1, path.size() - open - 2);
  if (index.empty() || index.size() > 9) return;
  for (char c : index)
    if (c < '0' || c > '9') return;
  // Spliced in place: the array never round-trips through script source.
  eval(indexable_path_or_root(path.substr(0, open)) + ".splice(" + std::string(index) + ",1)");
}

void JsonDocument::delete_member(std::string_view path) {
  eval("delete " + dotted_path(path));
}

void JsonDocument::reset(int type_code) {
  if (type_code == kTypeNull || type_code == kTypeObject) {
    eval("var " + name_ + "={}");
  } else if (type_code == kTypeArray) {
    eval("var " + name_ + "=new Array()");
  }
}

bool JsonDocument::set_root(std::string_view value, bool is_object) {
  // The trailing "true" is only reached when the assignment ran.
  return platform::script_value_bool(eval(name_ + "=" + quoted(value, is_object) + ";true"));
}

bool JsonDocument::exists(std::string_view path) {
  return platform::script_value_bool(eval(dotted_path(path) + " !=null"));
}

int JsonDocument::member_names(std::vector<std::string>& names, std::string_view path) {
  names.clear();
  if (!engine_) return 0;
  // The keys are gathered into an array and read one by one, so a key may hold
  // a comma; only the two inherited helper members are left out, an own member
  // of the same name stays.
  double count = platform::script_value_number(
      eval("ary=(function(o){var a=[];for(var k in o){"
           "if((k=='toJSONString'||k=='parseJSON')&&!Object.prototype.hasOwnProperty.call(o,k))"
           "continue;a.push(k)}return a})(" +
           indexable_path_or_root(path) + ");ary.length"));
  for (int i = 0; i < static_cast<int>(count); ++i)
    names.push_back(eval_text("ary[" + std::to_string(i) + "]"));
  eval("ary=null");
  return static_cast<int>(names.size());
}

int JsonDocument::get_type(std::string_view path) {
  if (!engine_) return kTypeNull;
  platform::ScriptValue code = eval(
      "(function(v){if(v==null)return 0;var t=typeof v;"
      "if(t=='string')return 6;if(t=='number')return 2;if(t=='boolean')return 1;"
      "if(t=='object')return Object.prototype.toString.call(v)=='[object Array]'?5:4;"
      "return -1})(" +
      indexable_path_or_root(path) + ")");
  if (const auto* number = std::get_if<double>(&code)) return static_cast<int>(*number);
  return kTypeOther;
}

void JsonDocument::clear() {
  eval(name_ + "={}");
}

platform::ScriptValue JsonDocument::eval(const std::string& script) {
  if (!engine_) return {};
  untouched_ = false;
  return engine_->eval(script);
}

std::optional<platform::ScriptValue> JsonDocument::read_plain(std::string_view path) {
  // Readers fill a page with hundreds of reads; compiling a script for each
  // cost several times the parse of the reply.
  if (!engine_) return platform::ScriptValue{};
  untouched_ = false;
  return engine_->read_plain_path(name_, path);
}

std::string JsonDocument::eval_text(const std::string& script) {
  return platform::script_value_text(eval(script));
}

std::string JsonDocument::dotted_path(std::string_view path) const {
  return name_ + "." + std::string(path);
}

std::string JsonDocument::indexable_path(std::string_view path) const {
  if (!path.empty() && path.front() == '[') return name_ + std::string(path);
  return dotted_path(path);
}

std::string JsonDocument::dotted_path_or_root(std::string_view path) const {
  return path.empty() ? name_ : dotted_path(path);
}

std::string JsonDocument::indexable_path_or_root(std::string_view path) const {
  return path.empty() ? name_ : indexable_path(path);
}

JsonDocument JsonDocument::document_from_json(const std::string& json_text) const {
  JsonDocument document(kDocumentName, nullptr, create_engine_);
  document.init();
  document.load(json_text);
  return document;
}

}  // namespace json

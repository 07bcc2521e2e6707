#include "platform/script_control.h"

#include <duktape.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/codepage.h"
#include "text/ascii.h"
#include "text/utf8.h"

namespace platform {
namespace {

// Every block carries its size in front, so the engine's memory can be capped.
struct MemoryBudget {
  std::size_t limit = 0;
  std::size_t used = 0;
};

constexpr std::size_t kHeader = alignof(std::max_align_t);

void* budget_alloc(void* udata, duk_size_t size) {
  auto* budget = static_cast<MemoryBudget*>(udata);
  if (size == 0) return nullptr;
  if (size > budget->limit - budget->used) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->used += size;
  return block + kHeader;
}

void budget_free(void* udata, void* ptr) {
  if (!ptr) return;
  auto* budget = static_cast<MemoryBudget*>(udata);
  auto* block = static_cast<unsigned char*>(ptr) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  budget->used -= size;
  std::free(block);
}

void* budget_realloc(void* udata, void* ptr, duk_size_t size) {
  if (!ptr) return budget_alloc(udata, size);
  if (size == 0) {
    budget_free(udata, ptr);
    return nullptr;
  }
  auto* budget = static_cast<MemoryBudget*>(udata);
  auto* block = static_cast<unsigned char*>(ptr) - kHeader;
  std::size_t old_size = 0;
  std::memcpy(&old_size, block, sizeof old_size);
  if (size > old_size && size - old_size > budget->limit - budget->used) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (!grown) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  budget->used = budget->used - old_size + size;
  return grown + kHeader;
}

// Only reached for an error outside a protected call, which this adapter never
// makes; the engine cannot continue after one.
void engine_fatal(void*, const char* message) {
  std::fprintf(stderr, "script engine: fatal error: %s\n", message ? message : "");
  std::abort();
}

// Program text → the engine's string form: each UTF-16 unit as its own UTF-8
// sequence (CESU-8), so characters outside the basic plane become the surrogate
// pairs that script string functions expect.
std::string engine_from_program(std::string_view gbk) {
  if (text::is_ascii(gbk)) return std::string(gbk);
  std::u16string wide = to_wide(gbk, kCodePageGbk);
  std::string out;
  out.reserve(wide.size() * 3);
  for (char16_t unit : wide) text::append_utf8(out, unit);
  return out;
}

// The engine's string bytes → program text. The engine hands out CESU-8
// (surrogates encoded one by one); a four-byte UTF-8 sequence is accepted too.
// A broken sequence becomes "?" for its first byte and decoding goes on.
std::string program_from_engine(const char* bytes, std::size_t length) {
  std::string_view in(bytes, length);
  if (text::is_ascii(in)) return std::string(in);
  std::u16string wide;
  wide.reserve(length);
  std::size_t i = 0;
  while (i < length) {
    auto lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) {
      wide += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    std::size_t extra = 0;
    unsigned code = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
      extra = 1;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      extra = 2;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      extra = 3;
      code = lead & 0x07;
    }
    bool good = extra > 0 && length - i > extra;
    for (std::size_t k = 1; good && k <= extra; ++k) {
      auto next = static_cast<unsigned char>(in[i + k]);
      good = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms and code points past the last plane are broken too.
    static constexpr unsigned kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (!good || code < kLeast[extra] || code > 0x10FFFF) {
      wide += u'?';
      ++i;
      continue;
    }
    i += extra + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (code >> 10));
      wide += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      wide += static_cast<char16_t>(code);
    }
  }
  // Surrogates left unpaired become "?" in this conversion.
  return from_wide(wide, kCodePageGbk);
}

struct JsonLoad {
  const std::string* variable;
  const std::string* text;
};

// Runs inside a protected call: any error (bad JSON, too deep, out of memory)
// is caught by the engine and reported as a failed call.
duk_ret_t decode_into_global(duk_context* ctx, void* udata) {
  auto* load = static_cast<JsonLoad*>(udata);
  duk_push_lstring(ctx, load->text->data(), load->text->size());
  duk_json_decode(ctx, -1);
  duk_put_global_lstring(ctx, load->variable->data(), load->variable->size());
  return 0;
}

// The value on top of the stack as `eval` gives it.
ScriptValue value_on_top(duk_context* ctx) {
  switch (duk_get_type(ctx, -1)) {
    case DUK_TYPE_STRING:
      if (duk_is_symbol(ctx, -1)) return {};
      {
        duk_size_t length = 0;
        const char* bytes = duk_get_lstring(ctx, -1, &length);
        return program_from_engine(bytes, length);
      }
    case DUK_TYPE_NUMBER:
      return static_cast<double>(duk_get_number(ctx, -1));
    case DUK_TYPE_BOOLEAN:
      return duk_get_boolean(ctx, -1) != 0;
    default:
      return {};
  }
}

// One step of a plain path: a member name, or an element index when the name
// is empty.
struct PathStep {
  std::string_view name;
  duk_uarridx_t index = 0;
};

bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool is_name_char(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9');
}

// Reads the step of `path` at `at` and moves past it; false when it is not a
// plain step. A name step is preceded by a dot, except at the very start.
bool next_step(std::string_view path, std::size_t& at, PathStep& step) {
  if (path[at] == '[') {
    const std::size_t close = path.find(']', at + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view digits = path.substr(at + 1, close - at - 1);
    // "[012]" would be octal to the script; longer ones would leave the index range.
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0'))
      return false;
    duk_uarridx_t index = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      index = index * 10 + static_cast<duk_uarridx_t>(c - '0');
    }
    step = {{}, index};
    at = close + 1;
    return true;
  }
  if (at > 0) {
    if (path[at] != '.') return false;
    ++at;
  }
  const std::size_t begin = at;
  if (at >= path.size() || !is_name_start(path[at])) return false;
  while (at < path.size() && is_name_char(path[at])) ++at;
  step = {path.substr(begin, at - begin), 0};
  return true;
}

bool is_plain_path(std::string_view path) {
  if (path.empty()) return false;
  PathStep step;
  for (std::size_t at = 0; at < path.size();)
    if (!next_step(path, at, step)) return false;
  return true;
}

struct PathRead {
  const std::string* variable;
  std::string_view path;  // plain
};

// Runs inside a protected call: a step below null or undefined throws, as it
// does in script, and the call fails.
duk_ret_t read_along_path(duk_context* ctx, void* udata) {
  auto* read = static_cast<PathRead*>(udata);
  duk_get_global_lstring(ctx, read->variable->data(), read->variable->size());
  PathStep step;
  for (std::size_t at = 0; at < read->path.size();) {
    next_step(read->path, at, step);
    if (step.name.empty()) {
      duk_get_prop_index(ctx, -1, step.index);
    } else {
      duk_get_prop_lstring(ctx, -1, step.name.data(), step.name.size());
    }
    duk_remove(ctx, -2);
  }
  return 1;
}

}  // namespace

struct ScriptControl::Engine {
  MemoryBudget budget;
  duk_context* ctx = nullptr;
  ~Engine() {
    if (ctx) duk_destroy_heap(ctx);
  }
};

std::unique_ptr<ScriptControl> ScriptControl::create(std::size_t memory_limit) {
  auto engine = std::make_unique<Engine>();
  engine->budget.limit = memory_limit;
  engine->ctx =
      duk_create_heap(budget_alloc, budget_realloc, budget_free, &engine->budget, engine_fatal);
  if (!engine->ctx) return nullptr;
  return std::unique_ptr<ScriptControl>(new ScriptControl(std::move(engine)));
}

ScriptControl::ScriptControl(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}

ScriptControl::~ScriptControl() = default;

bool ScriptControl::set_language(std::string_view language) {
  language_ = std::string(language);
  return usable();
}

bool ScriptControl::usable() const {
  auto is = [this](std::string_view served) {
    return text::equal_ignoring_case(language_, served);
  };
  return is("javascript") || is("jscript");
}

bool ScriptControl::add_code(std::string_view code) {
  if (!usable()) return false;
  duk_context* ctx = engine_->ctx;
  std::string source = engine_from_program(code);
  // Compiled as a program (not eval code), so its declarations are globals
  // that later scripts cannot delete.
  bool ok = duk_pcompile_lstring(ctx, 0, source.data(), source.size()) == 0 &&
            duk_pcall(ctx, 0) == DUK_EXEC_SUCCESS;
  duk_pop(ctx);
  return ok;
}

ScriptValue ScriptControl::eval(std::string_view expression) {
  if (!usable()) return {};
  duk_context* ctx = engine_->ctx;
  std::string source = engine_from_program(expression);
  ScriptValue result;
  if (duk_peval_lstring(ctx, source.data(), source.size()) == 0) result = value_on_top(ctx);
  duk_pop(ctx);
  return result;
}

std::optional<ScriptValue> ScriptControl::read_plain_path(std::string_view variable,
                                                          std::string_view path) {
  if (!is_plain_path(path)) return std::nullopt;
  if (!usable() || variable.empty()) return ScriptValue{};
  duk_context* ctx = engine_->ctx;
  std::string name = engine_from_program(variable);
  PathRead read{&name, path};
  ScriptValue result;
  if (duk_safe_call(ctx, read_along_path, &read, 0, 1) == DUK_EXEC_SUCCESS)
    result = value_on_top(ctx);
  duk_pop(ctx);
  return result;
}

bool ScriptControl::load_json(std::string_view variable, std::string_view json_text) {
  if (!usable() || variable.empty()) return false;
  duk_context* ctx = engine_->ctx;
  std::string name = engine_from_program(variable);
  std::string text = engine_from_program(json_text);
  JsonLoad load{&name, &text};
  bool ok = duk_safe_call(ctx, decode_into_global, &load, 0, 1) == DUK_EXEC_SUCCESS;
  duk_pop(ctx);
  return ok;
}

std::string script_value_text(const ScriptValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<double>(&value)) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", *number);
    return buffer;
  }
  if (const auto* boolean = std::get_if<bool>(&value)) return *boolean ? "true" : "false";
  return {};
}

double script_value_number(const ScriptValue& value) {
  if (const auto* number = std::get_if<double>(&value)) return *number;
  if (const auto* boolean = std::get_if<bool>(&value)) return *boolean ? 1 : 0;
  if (const auto* text = std::get_if<std::string>(&value)) {
    const char* begin = text->c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return 0;
    char* end = nullptr;
    double number = std::strtod(begin, &end);
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || !std::isfinite(number)) return 0;
    return number;
  }
  return 0;
}

bool script_value_bool(const ScriptValue& value) {
  if (const auto* boolean = std::get_if<bool>(&value)) return *boolean;
  if (const auto* number = std::get_if<double>(&value)) return *number != 0 && !std::isnan(*number);
  if (const auto* text = std::get_if<std::string>(&value)) {
    return text::equal_ignoring_case(*text, "true");
  }
  return false;
}

}  // namespace platform

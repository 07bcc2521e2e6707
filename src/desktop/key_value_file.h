#pragma once
// The program's own settings files beside 列表.ini: UTF-8 "key=value" lines,
// keys in the order written and possibly repeated (a list). A backslash,
// tab or line break inside a value is escaped ("\\", "\t", "\n").
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace desktop {

using KeyValues = std::vector<std::pair<std::string, std::string>>;

std::string format_key_values(const KeyValues& entries);
// Lines without "=" and empty keys are skipped; "\r" before a line end is dropped.
KeyValues parse_key_values(std::string_view text);

// The first value of `key`, or `fallback`.
std::string value_of(const KeyValues& entries, std::string_view key, std::string fallback = {});
// Every value of `key`, in order.
std::vector<std::string> values_of(const KeyValues& entries, std::string_view key);
// The first value of `key` as a whole number, or `fallback` when missing or no number.
long long number_of(const KeyValues& entries, std::string_view key, long long fallback);

}  // namespace desktop

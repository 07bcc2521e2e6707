#pragma once
// The URLs of the outside services' endpoints. Hosts come from the
// environment (platform/environment.h); paths and query keys are fixed.
#include <cstddef>
#include <string>
#include <string_view>

namespace catalogue {

// Catalogue search: the GBK `keyword` as UTF-8 with every byte percent-encoded.
std::string search_url(std::string_view keyword, int page);
// Catalogue play link of `rid`, sent unchanged.
std::string link_url(std::string_view rid);
// Kuwo chart page 1 of 80 rows for `bang_id` with its fixed `req_id`.
// The rows a search page asks for.
inline constexpr std::size_t kSearchPageRows = 50;

std::string chart_url(int bang_id, std::string_view req_id);
// Kuwo lyric of track `id`, sent unchanged.
std::string lyric_url(std::string_view id);

}  // namespace catalogue

/*
 * Builds each request URL from a host the environment gives and a fixed path and query; only the
 * search keyword is percent-encoded, and the other ids go in unchanged.
 */
#include "catalogue/service_urls.h"

#include "net/text_encoding.h"
#include "platform/environment.h"

namespace catalogue {

std::string search_url(std::string_view keyword, int page) {
  return platform::catalogue_base() +
         "/api/music/list?key=" + net::url_encode(keyword, false, true) +
         "&pageNo=" + std::to_string(page) + "&pageSize=" + std::to_string(kSearchPageRows);
}

std::string link_url(std::string_view rid) {
  return platform::catalogue_base() + "/api/music/link?rid=" + std::string(rid);
}

std::string chart_url(int bang_id, std::string_view req_id) {
  // Always page 1 of 80 rows, so a chart request never asks for more than 80 tracks.
  return platform::kuwo_web_base() +
         "/api/www/bang/bang/musicList?bangId=" + std::to_string(bang_id) +
         "&pn=1&rn=80&httpsStatus=1&reqId=" + std::string(req_id);
}

std::string lyric_url(std::string_view id) {
  return platform::kuwo_mobile_base() + "/newh5/singles/songinfoandlrc?musicId=" + std::string(id);
}

}  // namespace catalogue

/*
 * Fetches a track's lyric from the lyric endpoint, blocking or asynchronously, and turns the
 * URL-decoded reply's lines into one GBK text of "[time]line" entries; the asynchronous path
 * stores it split into pieces.
 */
#include "catalogue/lyric.h"

#include "catalogue/completion.h"
#include "catalogue/service_urls.h"
#include "json/replies.h"
#include "net/http_request.h"
#include "net/text_encoding.h"
#include "program/units.h"
#include "text/gbk.h"
#include "text/html_entities.h"

namespace catalogue {

namespace {

// The lyric text of a reply of the lyric endpoint (GBK).
std::string lyric_of_reply(const std::string& reply) {
  std::string lyric;
  for (const json::LyricLine& line : json::read_lyric_lines(net::url_decode(reply))) {
    // Lines arrive with markup in them ("I&apos;m"), shown and saved as text.
    lyric += "[" + text::utf8_to_gbk(line.time) + "]" +
             text::decode_html_entities(text::utf8_to_gbk(line.text));
  }
  return lyric;
}

}  // namespace

std::string fetch_lyric(std::string_view id) {
  return lyric_of_reply(net::fetch_text({.url = lyric_url(id)}).body);
}

void show_online_lyric(shell::Runtime& ui, shell::ProgramState& state, std::string_view id,
                       std::optional<std::uint64_t> ticket, std::function<void()> then) {
  // Cleared before asking, so the last track's pieces are gone even when this reply is dropped.
  state.lyric_pieces.clear();
  net::fetch_text_async(
      {.url = lyric_url(id)},
      while_alive(ui, [&ui, &state, ticket, then = std::move(then)](net::Result reply) {
        // A reply for a superseded play ticket changes nothing and `then` never runs; without a
        // ticket it always applies.
        if (ticket && !state.core.intents().play.current(*ticket)) return;
        std::vector<std::string> pieces = split_lyric_pieces(lyric_of_reply(reply.body));
        state.lyric_pieces.assign(std::move(pieces));
        if (then) then();
      }));
}

}  // namespace catalogue

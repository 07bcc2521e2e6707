#pragma once
// The timed lyric of an online track, from Kuwo's mobile lyric endpoint.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/program_state.h"
#include "shell/runtime.h"

namespace catalogue {

// The lyric text of track `id`: "[" time "]" line for each entry, nothing
// between entries (HTML character references in the lines decoded); "" when
// the request fails or the track has no lyric.
// Blocks for the request (worker threads only). GBK.
std::string fetch_lyric(std::string_view id);

// The lyric text cut at every "[" (double-byte characters stepped over whole):
// the text before the first "[" is the first piece, empty pieces between two
// "[" stay, an empty last piece is dropped. "" gives no pieces.
std::vector<std::string> split_lyric_pieces(std::string_view lyric);

// Clears the lyric list box and asks for the lyric of `id`; returns at once.
// When it comes, loads its pieces into `state.lyric_pieces` and the lyric list
// box, then runs `then`, unless the play intent `ticket` (when given) was
// superseded meanwhile (then nothing is loaded and `then` never runs).
void show_online_lyric(shell::Runtime& ui, shell::ProgramState& state, std::string_view id,
                       std::optional<std::uint64_t> ticket = std::nullopt,
                       std::function<void()> then = {});

}  // namespace catalogue

// The catalogue's state file: any bytes load without a fault, and what loads
// saves again.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "server/rid_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tunewell-state-fuzz-" + std::to_string(getpid()));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  server::RidStore store(file);
  std::string error;
  if (store.load(error)) {
    store.assign("new.mp3", 1, 2);
    store.add_play("new.mp3");
    store.forget_unseen(0);
    store.save_if_dirty(error);
  }
  return 0;
}

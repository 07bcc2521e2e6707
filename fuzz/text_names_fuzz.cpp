// Names and texts from the disk and from replies: any bytes on disk come back
// as the same bytes through the program's GBK form; markup decoding and the
// natural order of names take any text without harm, the order consistently.
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "text/disk_names.h"
#include "text/html_entities.h"
#include "text/natural_order.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::as_text(data, size), 3);
  for (const std::string_view bytes : p)
    if (text::disk_name(text::name_from_disk(bytes)) != bytes) std::abort();
  text::shown_name(std::string(p[0]));
  text::decode_html_entities(p[1]);
  // A strict weak order: never both ways, never a name before itself.
  if (text::natural_less(p[0], p[0])) std::abort();
  if (text::natural_less(p[0], p[1]) && text::natural_less(p[1], p[0])) std::abort();
  if (text::natural_less(p[0], p[1]) && text::natural_less(p[1], p[2]) &&
      !text::natural_less(p[0], p[2]))
    std::abort();
  return 0;
}

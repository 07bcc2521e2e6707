/*
 * Registers the main and lyric window templates with the runtime's builder.
 */
#include "program/windows.h"

namespace shell {

void add_program_windows(Runtime& ui) {
  ui.add_window_template(main_window_template());
  ui.add_window_template(lyric_window_template());
}

}  // namespace shell

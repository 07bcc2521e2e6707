#pragma once
// The program's two window designs, as templates for the runtime's builder.
#include "shell/runtime.h"
#include "shell/template_model.h"

namespace shell {

const WindowTemplate& main_window_template();
const WindowTemplate& lyric_window_template();

// Makes both windows known to `ui`, so that it can load them by id.
void add_program_windows(Runtime& ui);

}  // namespace shell

#include "catalogue/search.h"

namespace catalogue {

void search_catalogue(shell::Runtime&, shell::ProgramState&) {}

}  // namespace catalogue

/*
 * Every call returns the same Intents, made on the first call.
 */
#include "catalogue/intents.h"

namespace catalogue {

Intents& intents() {
  static Intents all;
  return all;
}

}  // namespace catalogue

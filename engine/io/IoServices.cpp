/*
 * Ends the program when a needed service is missing, logging which one first.
 */
#include "engine/io/IoServices.h"

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

namespace plumora {

void IoServices::Missing(const char* what) {
  Log::Error(std::string("IoServices: ") + what + " is used but not installed");
  std::abort();
}

}  // namespace plumora

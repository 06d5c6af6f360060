#pragma once
// File names made from text the game does not control (stage names from the
// content server, the product name from the settings).
//
// \threadsafety pure functions; any thread.

#include <string>
#include <string_view>

namespace plumora {

// Only the ASCII letters, digits, '-' and '_' of `text`, in order; everything
// else is left out ("my/../stage 2" gives "mystage2").
std::string KeepNameCharacters(std::string_view text);

// A name that stays inside the folder it is written to: every character but
// ASCII letters, digits, '-', '_' and '.' becomes '_', leading dots become '_'
// (no hidden files, no "." or ".."), and an empty name becomes "_".
std::string SafeFileName(std::string_view name);

}  // namespace plumora

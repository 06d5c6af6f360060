#pragma once
// Starting a desktop helper program (the browser opener, the file opener)
// without a shell: the arguments are handed over as they are, so nothing in
// them can change what runs.
//
// \threadsafety any thread.

#include <string>
#include <vector>

namespace plumora {

// Starts `program` (looked up on PATH) with `args`, without waiting for it.
// The child is reaped by a short-lived thread, so no zombie stays behind.
// \returns false and sets `error` when it cannot be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string* error);

}  // namespace plumora

#pragma once
// Mesa's GL drivers keep allocations for the life of the process (shader
// caches, the LLVM JIT). Leak checks in sanitizer builds ignore those; our own
// code's allocations are still checked. Include in exactly one file per test
// program that opens a GL context.

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:kms_swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libEGL_mesa.so\n"
         "leak:libglapi.so\n"
         "leak:libdbus-1.so\n";
}

/*
 * Ends the process after two waits; the flushes come last because std::_Exit runs no destructors
 * and need not flush open streams.
 */
#include "engine/services/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "engine/services/GallerySaver.h"
#include "engine/services/ShareSheet.h"

namespace plumora {

void EndOnceWritten(int status, DesktopGallery& gallery, DesktopShareSheet& shareSheet) {
  gallery.WaitIdle();
  shareSheet.WaitIdle();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace plumora

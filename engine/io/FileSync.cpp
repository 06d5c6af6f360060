// The desktop side of FileSync.h: files are on the disk once written.
#include "engine/io/FileSync.h"

namespace plumora {

void SyncFiles() {}

}  // namespace plumora

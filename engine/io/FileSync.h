#pragma once
// Tells the device that files the game keeps (preferences, the bundle cache,
// saved pictures) have changed. On the desktop a written file is on the disk
// already and this does nothing (FileSync.cpp). In the browser those folders
// live in memory and are copied into the page's IndexedDB storage (IDBFS):
// the copy starts here and ends later; one asked for while another runs
// follows it (web/io/FileSyncIdb.cpp). Called at each moment a save completes.
//
// \threadsafety any thread on the desktop; the main thread on the web (where
// there is no other).

namespace plumora {

void SyncFiles();

}  // namespace plumora

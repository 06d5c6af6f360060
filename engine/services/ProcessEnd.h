#pragma once
// Ending the desktop program once what the player keeps is on the device.
//
// A return from main would still close the GL context (which first waits for
// the rasteriser to finish the last frame), the window and the world's
// objects, and let the worker pool decode pictures queued for nobody: all of
// it only gives memory back to a process that is ending, tens of milliseconds
// of a quit on two cores. The system takes it all back at once instead.
//
// \threadsafety main thread, after the game loop and the quit (OnApplicationQuit
// has saved the preferences and handed its pictures over) and after the HTTP
// client has joined its transfers (and their commits into the bundle cache).

namespace plumora {

class DesktopGallery;
class DesktopShareSheet;

// Waits for the pictures and shared files still being written, flushes the
// terminal's streams (the log writes each line through), and ends the
// process with `status`. Nothing else is torn down.
[[noreturn]] void EndOnceWritten(int status, DesktopGallery& gallery, DesktopShareSheet& shareSheet);

}  // namespace plumora

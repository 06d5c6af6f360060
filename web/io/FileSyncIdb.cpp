// The web side of FileSync.h: FS.syncfs copies the in-memory folders mounted
// on IDBFS (web/app/WebMain.cpp mounts them) into IndexedDB. At most one copy
// runs; asks during it are folded into one more copy after it. The page's
// tests read Module.plumoraSync: `done` copies finished, `running`.
#include <emscripten.h>

#include "engine/io/FileSync.h"

namespace plumora {

void SyncFiles() {
  EM_ASM({
    var state = Module.plumoraSync || (Module.plumoraSync = {running: false, again: false, done: 0});
    if (state.running) {
      state.again = true;
      return;
    }
    // A copy lists the files first and reads them later: one that went in
    // between (a download's temporary file, moved into the cache) fails
    // that copy, so a failed copy is made again a little later.
    var run = function() {
      state.running = true;
      state.again = false;
      FS.syncfs(false, function(error) {
        if (error) {
          state.failures = (state.failures || 0) + 1;
          if (state.failures % 10 == 0) console.error("Files: copying into IndexedDB failed " + state.failures + " times: " + error);
          setTimeout(run, 200);
          return;
        }
        state.failures = 0;
        state.done++;
        if (state.again) run(); else state.running = false;
      });
    };
    run();
  });
}

}  // namespace plumora

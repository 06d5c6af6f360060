// The floor of a warm start, as its own process: what any program must do to
// put the main menu on screen when everything is cached. Starts, opens the
// same window and GL ES 2 context as the game, fetches the four manifests a
// warm start asks for over one kept-alive connection, waits the transition's
// fixed half second, draws and presents one frame, and exits.
//   bench_warm_floor ADDRESS       (run by bench_warm_process)
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Platform.h"

using namespace plumora;

namespace {

std::size_t Keep(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Log::SetStderr(false);
  PlatformOptions o;
  Platform platform(o);
  if (!platform.Open()) return 1;

  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* easy = curl_easy_init();
  std::string body;
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Keep);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  for (const char* name : {"gamesetting", "bgasset", "propasset", "effectasset"}) {
    std::string url = std::string(argv[1]) + "/" + name + ".manifest";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (curl_easy_perform(easy) != CURLE_OK) return 1;
  }
  curl_easy_cleanup(easy);

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  World world;
  world.SetPlatform(&platform);
  platform.Draw(world);
  world.SetPlatform(nullptr);
  platform.Close();
  return body.empty() ? 1 : 0;
}

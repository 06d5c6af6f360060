#pragma once
// The program's settings. Each value comes from, in rising priority: the
// default, the settings file (<config>/plumora/settings.json), the environment
// (PLUMORA_<NAME>, e.g. PLUMORA_CONTENT_ADDRESS) and the command line
// (--content-address URL, ...).
//
// \threadsafety plain data; main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plumora {

struct Settings {
  // The content server's base address: where the packer's output folder is
  // served (http:// or https://). Empty: the game serves its packed demo
  // content to itself.
  std::string contentAddress;
  std::string bannerAdUnit = "house-banner";
  std::string interstitialAdUnit = "house-interstitial";
  std::string appOpenAdUnit = "house-app-open";
  // Off: no advertisement of any format is loaded or shown (screenshots,
  // scripted runs, kiosks).
  bool ads = true;
  std::string productName = "Plumora";
  std::filesystem::path dataFolder;      // preferences, log
  std::filesystem::path cacheFolder;     // the bundle cache
  std::filesystem::path picturesFolder;  // the gallery
  int windowWidth = 540;
  int windowHeight = 960;
  std::filesystem::path logFile;         // empty: <data>/plumora.log
  // HTTP time-outs (seconds); tests shorten them.
  int connectTimeoutSeconds = 20;
  int stallSeconds = 60;

  // Where the settings file is looked for (XDG_CONFIG_HOME or ~/.config).
  static std::filesystem::path DefaultFile();

  // Defaults, then the file (when present; `fileRequired`: it must be), the
  // environment, and the flags (`args` without the program name; unknown flags
  // are left in `rest`).
  // \returns one line for a file, key, variable or flag that cannot be used
  // (naming it, the value and what is allowed), or nothing.
  std::optional<std::string> Load(const std::filesystem::path& file, const std::vector<std::string>& args,
                                  std::vector<std::string>* rest = nullptr, bool fileRequired = false);

  // The lines of --help for the settings.
  static std::string Help();
};

}  // namespace plumora

/*
 * Fills the settings from a JSON file, the environment and the flags, all driven by one table,
 * Fields(). A row's name gives the file key, the variable and the flag, and its setter checks and
 * stores the text. Load hands each value to that setter as a string, so the three sources share
 * the same rules, and Help prints the same rows. The first unusable value ends the load.
 */
#include "engine/services/Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/Text.h"

namespace plumora {
namespace {

// An empty HOME counts as unset; the temporary folder then stands in, so the folders built on it
// still have a base.
std::filesystem::path Home() {
  const char* h = std::getenv("HOME");
  return h && *h ? std::filesystem::path(h) : std::filesystem::temp_directory_path();
}

std::filesystem::path XdgOr(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  if (v && *v) return v;
  return Home() / fallback;
}

// The desktop's pictures folder: XDG_PICTURES_DIR from the environment, or
// from user-dirs.dirs (where desktops keep it, "$HOME/..." or absolute; it
// is localised, "Bilder", "Images"), else ~/Pictures.
std::filesystem::path PicturesDefault() {
  if (const char* v = std::getenv("XDG_PICTURES_DIR"); v && *v) return v;
  // A missing file just leaves the stream failed, so the loop never runs and the Pictures fallback
  // is used.
  std::ifstream dirs(XdgOr("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  const std::string key = "XDG_PICTURES_DIR=";
  for (std::string line; std::getline(dirs, line);) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
    // The size test keeps a lone quote from passing as both the opening and the closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      // For "$HOME/Bilder" rest is "/Bilder"; a rest such as "WORK/x" belongs to another variable
      // name and is skipped. The leading slashes go because joining a path with an absolute one
      // would discard Home().
      std::string rest = value.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      return rest.empty() ? Home() : Home() / rest;
    }
    if (!value.empty() && value.front() == '/') return value;
  }
  return Home() / "Pictures";
}

struct Field {
  const char* name;  // the file's key; the flag is "--" + name with "_" -> "-"
  const char* help;
  const char* allowed;  // what a good value looks like, for the line that refuses a bad one
  std::function<bool(Settings&, const std::string&)> set;
};

// Appends the file's bytes to out. fread returns 0 both at the end and on an error, so ferror
// decides which it was, with EIO standing in when errno is 0.
bool ReadWholeFile(const std::filesystem::path& file, std::string& out, std::error_code& ec) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  char buf[8192];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool failed = std::ferror(f);
  if (failed) ec.assign(errno ? errno : EIO, std::generic_category());
  std::fclose(f);
  return !failed;
}

// Takes the text only when stol consumed all of it: "12px" stops at used = 2 of 4 characters and
// is refused. Text without digits or too large for a long throws, which also gives false. The
// range is checked on the long, before the cast to int.
bool ToInt(const std::string& text, int& out, int lo, int hi) {
  try {
    std::size_t used = 0;
    long v = std::stol(text, &used);
    if (used != text.size() || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
  } catch (...) {
    return false;
  }
}

// "http://host[:port][/path]" or https; anything else would only be found out
// by a first download that never succeeds.
bool IsContentAddress(const std::string& v) {
  std::size_t scheme = v.rfind("https://", 0) == 0 ? 8 : v.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0) return false;
  std::size_t hostEnd = v.find_first_of("/?#", scheme);
  std::string host = v.substr(scheme, hostEnd == std::string::npos ? std::string::npos : hostEnd - scheme);
  if (host.empty() || host.front() == ':' || host.find_first_of(" \t@") != std::string::npos) return false;
  return v.find_first_of("?# \t\r\n") == std::string::npos;
}

bool NotEmpty(const std::string& v) { return !v.empty(); }

// The comma expressions store the value and then return true; out is untouched on refusal, and
// "On" is refused because case matters.
bool ToSwitch(const std::string& text, bool& out) {
  if (text == "on" || text == "true") return out = true, true;
  if (text == "off" || text == "false") return out = false, true;
  return false;
}

const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      {"content_address", "content server base address (empty: built-in demo content)",
       "an http:// or https:// address, or empty for the built-in demo content",
       [](Settings& s, const std::string& v) {
         std::string a = v;
         while (!a.empty() && a.back() == '/') a.pop_back();
         if (!a.empty() && !IsContentAddress(a)) return false;
         s.contentAddress = a;
         return true;
       }},
      {"banner_ad_unit", "banner advertisement unit", "any text",
       [](Settings& s, const std::string& v) { s.bannerAdUnit = v; return true; }},
      {"interstitial_ad_unit", "interstitial advertisement unit", "any text",
       [](Settings& s, const std::string& v) { s.interstitialAdUnit = v; return true; }},
      {"app_open_ad_unit", "app-open advertisement unit", "any text",
       [](Settings& s, const std::string& v) { s.appOpenAdUnit = v; return true; }},
      {"ads", "advertisements", "on or off",
       [](Settings& s, const std::string& v) { return ToSwitch(v, s.ads); }},
      {"product_name", "the product name (gallery album, window title)", "a text that is not empty",
       [](Settings& s, const std::string& v) { s.productName = v; return NotEmpty(v); }},
      {"data_folder", "preferences and log folder", "a folder",
       [](Settings& s, const std::string& v) { s.dataFolder = v; return NotEmpty(v); }},
      {"cache_folder", "bundle cache folder", "a folder",
       [](Settings& s, const std::string& v) { s.cacheFolder = v; return NotEmpty(v); }},
      {"pictures_folder", "gallery folder for saved pictures", "a folder",
       [](Settings& s, const std::string& v) { s.picturesFolder = v; return NotEmpty(v); }},
      {"window_width", "window width in pixels", "a whole number from 90 to 16384",
       [](Settings& s, const std::string& v) { return ToInt(v, s.windowWidth, 90, 16384); }},
      {"window_height", "window height in pixels", "a whole number from 160 to 16384",
       [](Settings& s, const std::string& v) { return ToInt(v, s.windowHeight, 160, 16384); }},
      {"log_file", "log file (default <data folder>/plumora.log)", "a file",
       [](Settings& s, const std::string& v) { s.logFile = v; return true; }},
      {"connect_timeout", "HTTP connect time-out in seconds", "a whole number of seconds from 1 to 3600",
       [](Settings& s, const std::string& v) { return ToInt(v, s.connectTimeoutSeconds, 1, 3600); }},
      {"stall_timeout", "seconds a transfer may stall before it fails", "a whole number of seconds from 1 to 3600",
       [](Settings& s, const std::string& v) { return ToInt(v, s.stallSeconds, 1, 3600); }},
  };
  return fields;
}

std::string Refused(const std::string& where, const Field& f, const std::string& value) {
  return "bad value for " + where + ": \"" + value + "\" (" + f.allowed + ")";
}

std::string Flag(const char* name) {
  std::string f = std::string("--") + name;
  for (char& c : f)
    if (c == '_') c = '-';
  return f;
}

}  // namespace

std::filesystem::path Settings::DefaultFile() { return XdgOr("XDG_CONFIG_HOME", ".config") / "plumora" / "settings.json"; }

std::optional<std::string> Settings::Load(const std::filesystem::path& file, const std::vector<std::string>& args,
                                          std::vector<std::string>* rest, bool fileRequired) {
  // Only these three folders are reset here; the other fields start from what the object held
  // before the call.
  dataFolder = XdgOr("XDG_DATA_HOME", ".local/share") / "plumora";
  cacheFolder = XdgOr("XDG_CACHE_HOME", ".cache") / "plumora";
  picturesFolder = PicturesDefault();

  std::error_code ec;
  auto status = file.empty() ? std::filesystem::file_status(std::filesystem::file_type::not_found)
                             : std::filesystem::status(file, ec);
  // A missing file can set ec as well, and that is not a failure at this point.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return "settings file " + file.string() + " cannot be read: " + ec.message();
  if (status.type() != std::filesystem::file_type::not_found) {
    if (status.type() != std::filesystem::file_type::regular)
      return "settings file " + file.string() + " cannot be read: it is not a regular file";
    std::string text;
    if (!ReadWholeFile(file, text, ec)) return "settings file " + file.string() + " cannot be read: " + ec.message();
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "settings file " + file.string() + " is not a JSON object";
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      const Field* field = nullptr;
      for (const Field& f : Fields())
        if (it.key() == f.name) field = &f;
      // A misspelt key would leave its setting at the default without a word.
      if (!field) return "settings file " + file.string() + ": unknown setting \"" + it.key() + "\" (see --help)";
      // Numbers and booleans become text, so 540 and "540", or true and "true", reach the setter
      // alike.
      std::string value = it->is_string() ? it->get<std::string>() : it->dump();
      if (!field->set(*this, value)) return "settings file " + file.string() + ": " + Refused(field->name, *field, value);
    }
  } else if (fileRequired) {
    return "settings file " + file.string() + " does not exist";
  }
  for (const Field& f : Fields()) {
    std::string var = "PLUMORA_" + ToUpper(f.name);
    // A variable that is set but empty still counts: it clears content_address but is refused for
    // a folder.
    if (const char* v = std::getenv(var.c_str()))
      if (!f.set(*this, v)) return Refused(var, f, v);
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Field* match = nullptr;
    std::string value;
    for (const Field& f : Fields()) {
      std::string flag = Flag(f.name);
      // The next argument is taken as the value whatever it looks like, and ++i keeps it from
      // being read as a flag.
      if (args[i] == flag) {
        if (i + 1 >= args.size()) return flag + " needs a value";
        match = &f;
        value = args[++i];
        break;
      }
      // The "=" is part of the comparison, so a longer flag with the same beginning does not
      // match; "--ads=off" yields "off".
      if (args[i].rfind(flag + "=", 0) == 0) {
        match = &f;
        value = args[i].substr(flag.size() + 1);
        break;
      }
    }
    if (!match) {
      if (rest) rest->push_back(args[i]);
      continue;
    }
    if (!match->set(*this, value)) return Refused(Flag(match->name), *match, value);
  }
  // Comes last because any of the sources above may have changed the data folder.
  if (logFile.empty()) logFile = dataFolder / "plumora.log";
  return std::nullopt;
}

std::string Settings::Help() {
  std::string out;
  for (const Field& f : Fields()) {
    std::string flag = Flag(f.name) + " VALUE";
    // Pads to a column of 30: "--ads VALUE" has 11 characters and gets 19 spaces, and a text of 30
    // or more still gets one.
    flag.resize(std::max<std::size_t>(flag.size() + 1, 30), ' ');
    out += "  " + flag + f.help + "  [PLUMORA_" + ToUpper(f.name) + "]\n";
  }
  return out;
}

}  // namespace plumora

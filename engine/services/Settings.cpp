#include "engine/services/Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include <nlohmann/json.hpp>

namespace plumora {
namespace {

std::filesystem::path Home() {
  const char* h = std::getenv("HOME");
  return h && *h ? std::filesystem::path(h) : std::filesystem::temp_directory_path();
}

std::filesystem::path XdgOr(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  if (v && *v) return v;
  return Home() / fallback;
}

struct Field {
  const char* name;  // the file's key; the flag is "--" + name with "_" -> "-"
  const char* help;
  std::function<bool(Settings&, const std::string&)> set;
};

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

const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      {"content_address", "content server base address (empty: built-in demo content)",
       [](Settings& s, const std::string& v) { s.contentAddress = v; while (!s.contentAddress.empty() && s.contentAddress.back() == '/') s.contentAddress.pop_back(); return true; }},
      {"banner_ad_unit", "banner advertisement unit", [](Settings& s, const std::string& v) { s.bannerAdUnit = v; return true; }},
      {"interstitial_ad_unit", "interstitial advertisement unit",
       [](Settings& s, const std::string& v) { s.interstitialAdUnit = v; return true; }},
      {"app_open_ad_unit", "app-open advertisement unit", [](Settings& s, const std::string& v) { s.appOpenAdUnit = v; return true; }},
      {"product_name", "the product name (gallery album, window title)",
       [](Settings& s, const std::string& v) { s.productName = v; return !v.empty(); }},
      {"data_folder", "preferences and log folder", [](Settings& s, const std::string& v) { s.dataFolder = v; return !v.empty(); }},
      {"cache_folder", "bundle cache folder", [](Settings& s, const std::string& v) { s.cacheFolder = v; return !v.empty(); }},
      {"pictures_folder", "gallery folder for saved pictures",
       [](Settings& s, const std::string& v) { s.picturesFolder = v; return !v.empty(); }},
      {"window_width", "window width in pixels", [](Settings& s, const std::string& v) { return ToInt(v, s.windowWidth, 90, 16384); }},
      {"window_height", "window height in pixels", [](Settings& s, const std::string& v) { return ToInt(v, s.windowHeight, 160, 16384); }},
      {"log_file", "log file (default <data folder>/plumora.log)", [](Settings& s, const std::string& v) { s.logFile = v; return true; }},
      {"connect_timeout", "HTTP connect time-out in seconds",
       [](Settings& s, const std::string& v) { return ToInt(v, s.connectTimeoutSeconds, 1, 3600); }},
      {"stall_timeout", "seconds a transfer may stall before it fails",
       [](Settings& s, const std::string& v) { return ToInt(v, s.stallSeconds, 1, 3600); }},
  };
  return fields;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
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
                                          std::vector<std::string>* rest) {
  dataFolder = XdgOr("XDG_DATA_HOME", ".local/share") / "plumora";
  cacheFolder = XdgOr("XDG_CACHE_HOME", ".cache") / "plumora";
  picturesFolder = Home() / "Pictures";

  std::error_code ec;
  auto status = file.empty() ? std::filesystem::file_status(std::filesystem::file_type::not_found)
                             : std::filesystem::status(file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    return "settings file " + file.string() + " cannot be read: " + ec.message();
  if (status.type() != std::filesystem::file_type::not_found) {
    if (status.type() != std::filesystem::file_type::regular)
      return "settings file " + file.string() + " cannot be read: it is not a regular file";
    std::string text;
    if (!ReadWholeFile(file, text, ec)) return "settings file " + file.string() + " cannot be read: " + ec.message();
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "settings file " + file.string() + " is not a JSON object";
    for (const Field& f : Fields()) {
      auto it = doc.find(f.name);
      if (it == doc.end()) continue;
      std::string value = it->is_string() ? it->get<std::string>() : it->dump();
      if (!f.set(*this, value)) return "settings file " + file.string() + ": bad value for " + f.name;
    }
  }
  for (const Field& f : Fields()) {
    std::string var = "PLUMORA_" + Upper(f.name);
    if (const char* v = std::getenv(var.c_str()))
      if (!f.set(*this, v)) return "bad value in " + var;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Field* match = nullptr;
    std::string value;
    for (const Field& f : Fields()) {
      std::string flag = Flag(f.name);
      if (args[i] == flag) {
        if (i + 1 >= args.size()) return flag + " needs a value";
        match = &f;
        value = args[++i];
        break;
      }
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
    if (!match->set(*this, value)) return "bad value for " + Flag(match->name) + ": " + value;
  }
  if (logFile.empty()) logFile = dataFolder / "plumora.log";
  return std::nullopt;
}

std::string Settings::Help() {
  std::string out;
  for (const Field& f : Fields()) {
    std::string flag = Flag(f.name) + " VALUE";
    flag.resize(std::max<std::size_t>(flag.size() + 1, 30), ' ');
    out += "  " + flag + f.help + "  [PLUMORA_" + Upper(f.name) + "]\n";
  }
  return out;
}

}  // namespace plumora

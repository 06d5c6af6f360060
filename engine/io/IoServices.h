#pragma once
// The device-side services the game reaches from every scene: the preferences
// store, the bundle cache, HTTP, bundle fetching and the built-in resources.
// The program (or a test) makes them and installs them once; game code reads
// them through IoServices::Current().
//
// Ownership: the installer owns every service and must keep them alive while
// installed. \threadsafety main thread only.

namespace plumora {

class Preferences;
class BundleCache;
class HttpClient;
class BundleFetch;
class Resources;

struct IoServices {
  Preferences* preferences = nullptr;
  BundleCache* cache = nullptr;
  HttpClient* http = nullptr;
  BundleFetch* fetch = nullptr;
  Resources* resources = nullptr;

  static IoServices& Current() { return Slot(); }
  static void Install(const IoServices& services) { Slot() = services; }
  static void Uninstall() { Slot() = IoServices{}; }

  // Shorthands. A service used before it is installed (or after) is a fault
  // of the program, in every build: the error is logged, naming the service,
  // and the program stops there rather than reading through a null pointer.
  static Preferences& Prefs() { return Need(Current().preferences, "the preferences store"); }
  static BundleCache& Cache() { return Need(Current().cache, "the bundle cache"); }
  static HttpClient& Http() { return Need(Current().http, "the HTTP client"); }
  static BundleFetch& Fetch() { return Need(Current().fetch, "the bundle fetch"); }
  static Resources& BuiltIn() { return Need(Current().resources, "the built-in resource store"); }

 private:
  static IoServices& Slot() {
    static IoServices services;
    return services;
  }
  template <class T>
  static T& Need(T* service, const char* what) {
    if (!service) Missing(what);
    return *service;
  }
  [[noreturn]] static void Missing(const char* what);
};

}  // namespace plumora

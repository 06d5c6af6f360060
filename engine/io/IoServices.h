#pragma once
// The device-side services the game reaches from every scene: the preferences
// store, the bundle cache, HTTP, bundle fetching and the built-in resources.
// The program (or a test) makes them and installs them once; game code reads
// them through IoServices::Current().
//
// Ownership: the installer owns every service and must keep them alive while
// installed. \threadsafety main thread only.

#include <cassert>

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

  // Shorthands; each asserts that the service is installed.
  static Preferences& Prefs() { return Need(Current().preferences); }
  static BundleCache& Cache() { return Need(Current().cache); }
  static HttpClient& Http() { return Need(Current().http); }
  static BundleFetch& Fetch() { return Need(Current().fetch); }
  static Resources& BuiltIn() { return Need(Current().resources); }

 private:
  static IoServices& Slot() {
    static IoServices services;
    return services;
  }
  template <class T>
  static T& Need(T* service) {
    assert(service && "IoServices: service not installed");
    return *service;
  }
};

}  // namespace plumora

#pragma once
// The device-side services of the view: the gallery, the share sheet and the
// application's product name (the gallery album, the start of picture names).
// The program (or a test) installs them once; game code reads them through
// DeviceServices::Current().
//
// Ownership: the installer owns the services and keeps them alive while
// installed. \threadsafety main thread only.

#include <string>

namespace plumora {

class GallerySaver;
class ShareSheet;

struct DeviceServices {
  GallerySaver* gallery = nullptr;  // null: saving fails
  ShareSheet* share = nullptr;      // null: nothing is shared
  std::string productName = "Plumora";

  static DeviceServices& Current() { return Slot(); }
  static void Install(const DeviceServices& services) { Slot() = services; }
  static void Uninstall() { Slot() = DeviceServices{}; }

 private:
  static DeviceServices& Slot() {
    static DeviceServices services;
    return services;
  }
};

}  // namespace plumora

/*
 * Builds one copy of an object tree through the stored function and logs when no root results.
 */
#include "engine/core/Prefab.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace plumora {

Object* Prefab::Instantiate(World& world, Object* parent) const {
  if (!build_) {
    Log::Error("cannot build a template: its prefab is empty");
    return nullptr;
  }
  World::BuildScope scope(world);
  Object* root = (*build_)(world, parent);
  if (!root) {
    Log::Error("cannot build a template: its prefab made nothing");
    return nullptr;
  }
  // Stamped before the scope closes, so deferred Awake calls already find it.
  root->SetPrefab(*this);
  return root;
}

}  // namespace plumora

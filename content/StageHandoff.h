#pragma once
// What the stage download screen hands over to the stage controller that
// sits on the same scene object: the names of the stage's bundles, then the
// word that every one of them is present. An interface, so that the content
// store's side needs nothing of the play scene's controllers.
//
// \threadsafety main thread only.

#include <string>
#include <vector>

namespace plumora {

class StageHandoff {
 public:
  virtual ~StageHandoff() = default;
  // Every category bundle of the stage and each stage background bundle whose
  // flag is set, in the order the stage record lists them.
  virtual void AddAssetsList(std::vector<std::string> names) = 0;
  // The stage settings bundle and every bundle of AddAssetsList are
  // registered in the content store in a version the bundle cache holds.
  virtual void GetReady() = 0;
};

}  // namespace plumora

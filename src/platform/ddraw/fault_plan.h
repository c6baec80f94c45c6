// The answers that tests make DirectDraw calls give instead of doing their
// work (FaultRule): "the 6th BltFast answers DDERR_SURFACELOST", "every
// Restore on the sheet fails", "Blt is busy three times".
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "ddraw/call_observation.h"

namespace platform::ddraw {

// What the plan needs to know of one call.
struct CallIdentity {
  const char* method = "";
  const IDirectDrawSurface* surface = nullptr;
  SurfaceRole role = SurfaceRole::None;
};

class FaultPlan {
 public:
  // Throws std::invalid_argument for a method that is not a DirectDraw call
  // answering an HRESULT, or a negative skip or count other than kEveryCall.
  void Add(const FaultRule& rule);
  // Every matching rule counts the call; the first one (in the order added)
  // whose turn it is gives the answer.
  std::optional<HRESULT> Answer(const CallIdentity& call);
  void Clear() { rules_.clear(); }
  bool Empty() const { return rules_.empty(); }

 private:
  struct Active {
    FaultRule rule;
    long long seen = 0;
  };
  std::vector<Active> rules_;
};

// The method names a rule may name.
bool IsFaultableMethod(const std::string& method);

}  // namespace platform::ddraw

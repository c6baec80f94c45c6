/*
 * Decides whether a DirectDraw call gets a prepared answer. Add checks a rule and stores it with a
 * counter at 0; Answer then advances the counters of the rules that match a call and returns a
 * result if one is due.
 */
#include "ddraw/fault_plan.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace platform::ddraw {
namespace {

// Compared as text with the names the calls give, so the spellings must agree. AddRef and Release
// are absent because they return a count.
constexpr std::array<std::string_view, 20> kMethods = {
    "DirectDrawCreate",
    "SetCooperativeLevel",
    "SetDisplayMode",
    "CreateSurface",
    "CreatePalette",
    "GetAttachedSurface",
    "Blt",
    "BltFast",
    "Flip",
    "GetDC",
    "ReleaseDC",
    "GetSurfaceDesc",
    "Lock",
    "Unlock",
    "Restore",
    "SetColorKey",
    "SetPalette",
    "GetEntries",
    "SetEntries",
    "QueryInterface",
};

bool Matches(const FaultRule& rule, const CallIdentity& call) {
  if (rule.method != call.method) return false;
  // A null surface or a role of None in the rule fits any call.
  if (rule.surface != nullptr && rule.surface != call.surface) return false;
  if (rule.role != SurfaceRole::None && rule.role != call.role) return false;
  return true;
}

}  // namespace

bool IsFaultableMethod(const std::string& method) {
  for (std::string_view known : kMethods)
    if (known == method) return true;
  return false;
}

void FaultPlan::Add(const FaultRule& rule) {
  if (!IsFaultableMethod(rule.method))
    throw std::invalid_argument("not a DirectDraw call that answers an HRESULT: " + rule.method);
  if (rule.skip < 0 || (rule.count < 0 && rule.count != FaultRule::kEveryCall))
    throw std::invalid_argument("a fault rule's skip and count must not be negative");
  rules_.push_back({rule, 0});
}

std::optional<HRESULT> FaultPlan::Answer(const CallIdentity& call) {
  std::optional<HRESULT> answer;
  for (Active& active : rules_) {
    if (!Matches(active.rule, call)) continue;
    const long long position = active.seen++;
    const FaultRule& r = active.rule;
    // With skip 5 and count 1, position 5 is due, the sixth matching call, and position 6 is not.
    const bool due =
        position >= r.skip && (r.count == FaultRule::kEveryCall || position < static_cast<long long>(r.skip) + r.count);
    // No early return, as later rules must still count this call.
    if (due && !answer) answer = r.result;
  }
  return answer;
}

}  // namespace platform::ddraw

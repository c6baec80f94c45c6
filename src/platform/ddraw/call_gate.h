// The common entry of every DirectDraw call: look at the display, let a
// test's fault rule answer instead, do the work, record the call.
//
//   CallGate call("BltFast", this, Role(), Id());
//   call.record.x = dwX;
//   return call.Run([&] { return BltFastNow(...); });
//
// Calls that build or change the display's objects (not the ones a program
// makes every frame) also go into the layer's shared call log, so that tests
// see them in order with the other parts' calls: call.Log("primary") before
// Run gives the entry "CreateSurface(primary)=0x00000000".
#pragma once

#include <optional>
#include <utility>

#include "ddraw/device.h"
#include "kernel/call_log.h"

namespace platform::ddraw {

class CallGate {
 public:
  explicit CallGate(const char* method, const IDirectDrawSurface* surface = nullptr,
                    SurfaceRole role = SurfaceRole::None, int surfaceId = 0)
      : identity_{method, surface, role} {
    record.method = method;
    record.surface = surfaceId;
    record.role = role;
    PollDisplay();
  }

  void Log(const char* details) { logged_.emplace("%s(%s)", identity_.method, details); }

  template <typename Work>
  HRESULT Run(Work&& work) {
    Device& device = TheDevice();
    HRESULT result;
    if (auto injected = device.faults.Empty() ? std::nullopt : device.faults.Answer(identity_)) {
      record.injected = true;
      result = *injected;
    } else {
      result = std::forward<Work>(work)();
    }
    record.result = result;
    device.calls.Add(record);
    if (logged_) logged_->Append("=0x%08lX", static_cast<unsigned long>(static_cast<DWORD>(result)));
    return result;
  }

  CallRecord record;

 private:
  CallIdentity identity_;
  std::optional<LoggedCall> logged_;
};

// QueryInterface of every object: the layer's objects are reached through
// the interfaces DirectDraw hands out, never asked for by identity.
inline HRESULT AnswerNoInterface(void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return E_NOINTERFACE;
}

}  // namespace platform::ddraw

// A local display name for an X server through which no descriptor passes:
// every byte goes both ways unchanged, but a descriptor sent with them
// (MIT-SHM's memory file) is left behind, as where a connection is carried
// by a program that only relays bytes. The server then gets the request to
// attach a memory file without one and refuses it, while everything else,
// System V segments included, works as on the server itself.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace platform::x11::testing {

class DescriptorDroppingProxy {
 public:
  // Relays the connections made to Name() to the server of display
  // (":N"). Name() is empty, and Why() says why, when no name was free or
  // the server cannot be reached.
  explicit DescriptorDroppingProxy(const std::string& display);
  // Stops relaying; the connections through it end.
  ~DescriptorDroppingProxy();
  DescriptorDroppingProxy(const DescriptorDroppingProxy&) = delete;
  DescriptorDroppingProxy& operator=(const DescriptorDroppingProxy&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Why() const { return why_; }

 private:
  void Relay();

  std::string serverSocket_;  // the abstract name of the server's socket
  int listener_ = -1;
  int stop_[2] = {-1, -1};  // written to end the relay
  std::string name_;
  std::string why_;
  std::thread relay_;
};

}  // namespace platform::x11::testing

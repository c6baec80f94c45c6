#include "descriptor_dropping_proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace platform::x11::testing {
namespace {

// The abstract socket X clients on Linux try first for display N. Binding
// it claims the number for as long as it is held, with no file to remove;
// a number a server (or another test) holds is refused.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] stays 0: abstract
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

std::string SocketOfDisplay(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

int ConnectTo(const std::string& abstractName) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address;
  const socklen_t length = AbstractAddress(abstractName, address);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Moves what one side has sent to the other; false once either is closed.
// read() takes no descriptor: one sent with the bytes is closed by the
// kernel, which is the point.
bool Pass(int from, int to) {
  char buffer[65536];
  const ssize_t got = read(from, buffer, sizeof buffer);
  if (got <= 0) return false;
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t n = write(to, buffer + sent, static_cast<std::size_t>(got - sent));
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

}  // namespace

DescriptorDroppingProxy::DescriptorDroppingProxy(const std::string& display) {
  if (display.size() < 2 || display[0] != ':') {
    why_ = "not a local display name: " + display;
    return;
  }
  serverSocket_ = SocketOfDisplay(std::stoi(display.substr(1)));
  const int probe = ConnectTo(serverSocket_);
  if (probe < 0) {
    why_ = "the server of " + display + " has no abstract socket";
    return;
  }
  close(probe);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || pipe(stop_) != 0) {
    why_ = "no socket or pipe";
    return;
  }
  // Numbers far above those servers pick for themselves.
  for (int number = 4100; number < 4600 && name_.empty(); ++number) {
    sockaddr_un address;
    const socklen_t length = AbstractAddress(SocketOfDisplay(number), address);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0) name_ = ":" + std::to_string(number);
  }
  if (name_.empty() || listen(listener_, 8) != 0) {
    name_.clear();
    why_ = "no free display number for the proxy";
    return;
  }
  relay_ = std::thread([this] { Relay(); });
}

DescriptorDroppingProxy::~DescriptorDroppingProxy() {
  if (relay_.joinable()) {
    const char stop = 1;
    if (write(stop_[1], &stop, 1) != 1) {
    }
    relay_.join();
  }
  for (int fd : {listener_, stop_[0], stop_[1]})
    if (fd >= 0) close(fd);
}

// One thread relays every connection, writing each side's bytes out
// before it reads on: enough for a test's few connections, whose pixels
// lie in shared memory, not in the requests.
void DescriptorDroppingProxy::Relay() {
  // Pairs of (client, server) descriptors.
  std::vector<std::pair<int, int>> pairs;
  for (;;) {
    std::vector<pollfd> watched = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const auto& [client, server] : pairs) {
      watched.push_back({client, POLLIN, 0});
      watched.push_back({server, POLLIN, 0});
    }
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[0].revents != 0) break;
    // The pairs watched this time; one accepted below is watched next time.
    for (std::size_t i = 0; i < (watched.size() - 2) / 2; ++i) {
      const short fromClient = watched[2 + 2 * i].revents;
      const short fromServer = watched[3 + 2 * i].revents;
      auto& [client, server] = pairs[i];
      const bool open = (!fromClient || Pass(client, server)) && (!fromServer || Pass(server, client));
      if (!open) {
        close(client);
        close(server);
        client = server = -1;
      }
    }
    std::erase_if(pairs, [](const auto& pair) { return pair.first < 0; });
    if (watched[1].revents & POLLIN) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const int server = client >= 0 ? ConnectTo(serverSocket_) : -1;
      if (server >= 0) {
        pairs.emplace_back(client, server);
      } else if (client >= 0) {
        close(client);
      }
    }
  }
  for (const auto& [client, server] : pairs) {
    close(client);
    close(server);
  }
}

}  // namespace platform::x11::testing

/*
 * Tries the compositor once and sorts the result into a finding, then words a finding for the
 * user. Connection::Open fills in the socket and the failure text, ProbeWayland maps its outcome
 * to a kind, and the connection is handed over only with Usable. WaylandUnusable builds its line
 * from those same fields.
 */
#include "host/wayland/wayland_probe.h"

namespace platform::desktop {

WaylandFinding ProbeWayland(int timeoutMs) {
  using Kind = WaylandFinding::Kind;
  using Outcome = wayland::Connection::Outcome;
  WaylandFinding finding;
  Outcome outcome = Outcome::NoCompositor;
  std::unique_ptr<wayland::Connection> connection =
      wayland::Connection::Open(timeoutMs, outcome, finding.socket, finding.failure);
  // Tested before the outcome: with no socket named, the finding is NotNamed whatever the outcome
  // says.
  if (finding.socket.empty()) {
    finding.kind = Kind::NotNamed;
    return finding;
  }
  switch (outcome) {
    case Outcome::Answered: break;
    case Outcome::NoCompositor: finding.kind = Kind::NoCompositor; return finding;
    case Outcome::NoAnswer: finding.kind = Kind::NoAnswer; return finding;
    case Outcome::ProtocolError: finding.kind = Kind::ProtocolError; return finding;
    case Outcome::ConnectionLost: finding.kind = Kind::ConnectionLost; return finding;
    case Outcome::Interrupted: finding.kind = Kind::Interrupted; return finding;
  }
  // A seat or one output is enough to go on. With neither, the connection stays in the local
  // pointer and is closed on return.
  if (connection->Seat() == nullptr && connection->Outputs().empty()) {
    finding.kind = Kind::NothingToShow;
    return finding;
  }
  finding.kind = Kind::Usable;
  finding.connection = std::move(connection);
  return finding;
}

std::string WaylandUnusable(const WaylandFinding& finding) {
  using Kind = WaylandFinding::Kind;
  switch (finding.kind) {
    case Kind::Usable: return "";
    case Kind::NotNamed: return "WAYLAND_DISPLAY is unset";
    case Kind::NoCompositor: return "no Wayland compositor at " + finding.socket;
    case Kind::NoAnswer: return "the Wayland compositor at " + finding.socket + " does not answer";
    case Kind::ProtocolError:
      // The failure text can be empty, so a general phrase completes the sentence.
      return "the Wayland compositor at " + finding.socket + " refused the program's first requests: " +
             (finding.failure.empty() ? "a protocol error" : finding.failure);
    case Kind::ConnectionLost: return "the Wayland compositor at " + finding.socket + " ended the connection";
    case Kind::Interrupted: return "a close signal came while the Wayland compositor at " + finding.socket + " was asked";
    case Kind::NothingToShow:
      return "the Wayland compositor at " + finding.socket + " has no output and no seat: nothing to show the saver on";
  }
  // Reached only by a value outside the enumerators; the switch returns for the named ones.
  return "";
}

}  // namespace platform::desktop

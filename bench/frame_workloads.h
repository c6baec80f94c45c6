// One frame of the saver, done several ways on the same sprite table, so
// that each can be timed (Google Benchmark) or counted (callgrind) on its own:
//   ours         ComposeFrame on the layer: the fill, thirty keyed copies and
//                the flip, presented through the palette into 32-bit pixels
//   baseline     what that must at least cost in memory traffic: memset of
//                the page, memcpy of the sprites' bytes, a plain lookup of
//                every index into a 32-bit pixel
//   composed     ComposeFrame on the layer with a host that takes the page
//                and does nothing with it: the hot composed frame
//   compose-floor  its memory floor: memset of the page, memcpy of the
//                sprites' bytes
//   presented-WxH  the saver's frames in motion, a refresh apart, presented
//                as the X11 host does on a desktop of W x H but into memory
//                (only what changed, enlarged); not among WorkloadNames,
//                for counting (frame_count presented-1920x1080 100)
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace bench {

class FrameWorkload {
 public:
  virtual ~FrameWorkload() = default;
  virtual void RenderFrame() = 0;
};

// The names above; nullptr for an unknown name.
std::unique_ptr<FrameWorkload> MakeWorkload(const std::string& name);
std::vector<std::string> WorkloadNames();

}  // namespace bench

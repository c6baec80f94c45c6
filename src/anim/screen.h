// The display mode the saver draws in. Screen coordinates are pixels from the
// top-left corner, x to the right and y downwards.
#pragma once

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kScreenBits = 8;

// Virtual-key codes the platform has that the saver's headers give no name
// for (the saver reads none of them); values are the platform's. Shared by
// the hosts' key maps.
#pragma once

#include <windows.h>

namespace platform::keys {

constexpr UINT kVkApps = 0x5D;
constexpr UINT kVkSnapshot = 0x2C;
constexpr UINT kVkSeparator = 0x6C;
constexpr UINT kVkOem1 = 0xBA;       // ;:
constexpr UINT kVkOemPlus = 0xBB;    // =+
constexpr UINT kVkOemComma = 0xBC;   // ,<
constexpr UINT kVkOemMinus = 0xBD;   // -_
constexpr UINT kVkOemPeriod = 0xBE;  // .>
constexpr UINT kVkOem2 = 0xBF;       // /?
constexpr UINT kVkOem3 = 0xC0;       // `~
constexpr UINT kVkOem4 = 0xDB;       // [{
constexpr UINT kVkOem5 = 0xDC;       // \|
constexpr UINT kVkOem6 = 0xDD;       // ]}
constexpr UINT kVkOem7 = 0xDE;       // '"
constexpr UINT kVkOem102 = 0xE2;     // the extra key left of Z on ISO keyboards

}  // namespace platform::keys

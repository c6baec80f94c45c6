/*
 * Checks that GetModuleHandleA gives one stable, non-null handle for a null name, the same as
 * ProgramModule, and null for another module's name or an empty string.
 */
#include <gtest/gtest.h>

#include "kernel/module.h"
#include "platform_testing.h"

namespace {

TEST(ProgramModuleTest, NoNameGivesTheProgramsOwnModule) {
  platform::testing::ResetPlatform();
  HMODULE module = GetModuleHandleA(nullptr);
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(module, platform::ProgramModule());
  EXPECT_EQ(GetModuleHandleA(nullptr), module);
}

TEST(ProgramModuleTest, NoOtherModuleIsLoaded) {
  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleA(""), nullptr);
}

}  // namespace

#pragma once
// Which build of the suite this is. The Windows build runs under wine; a check
// of something only Linux has skips there and says why.
namespace veltra::tests {

inline constexpr bool kWindowsBuild = VELTRA_TESTS_ON_WINDOWS;

}  // namespace veltra::tests

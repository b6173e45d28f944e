#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/support/settings_sandbox.h"

namespace {

std::wstring& sandboxKey() {
  static std::wstring key;
  return key;
}

void removeSandbox() {
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, sandboxKey().c_str());
}

}  // namespace

// Settings live in the user's registry, which every test process shares (one
// user, one wine prefix): this process sees a fresh key of its own as
// HKEY_CURRENT_USER, removed when it ends.
bool sandboxUserSettings(const QString&) {
  sandboxKey() = L"Software\\VeltraTestSandbox\\" + std::to_wstring(GetCurrentProcessId());
  RegDeleteTreeW(HKEY_CURRENT_USER, sandboxKey().c_str());  // left by an earlier process of this id
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, sandboxKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const bool overridden = RegOverridePredefKey(HKEY_CURRENT_USER, key) == ERROR_SUCCESS;
  RegCloseKey(key);  // the override keeps its own handle
  if (overridden) std::atexit(removeSandbox);
  return overridden;
}

#include <windows.h>
#include <sddl.h>

#include <vector>

#include "app/user_key.h"

namespace veltra::app {

// The user's security identifier: unlike the user name it is unique across
// domains and does not change with a rename. Named pipes are visible to every
// session of the PC, so without it two users would share one instance.
QString currentUserKey() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  QString key;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
      key = QString::fromWCharArray(sid);
      LocalFree(sid);
    }
  }
  CloseHandle(token);
  return key;
}

}  // namespace veltra::app

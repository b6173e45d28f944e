#pragma once
// The operating system's own text for an error number: errno values on POSIX,
// system and Winsock error codes (GetLastError, WSAGetLastError) on Windows.
#include <string>

namespace veltra::net {

std::string system_error_text(long code);
// The last error of a socket call on this thread, as the system words it.
std::string last_socket_error_text();
// The last error of any other system call on this thread.
std::string last_system_error_text();

}  // namespace veltra::net

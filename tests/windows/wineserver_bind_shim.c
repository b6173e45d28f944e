/* Preloaded into wineserver for the Windows tests only. Wine 8 binds a UDP
 * socket asked for any address other than 127.0.0.1 and 0.0.0.0 to 0.0.0.0
 * (its interface lookup succeeds even when no adapter holds the address), so
 * simulated units on loopback addresses all share one port and answer from 127.0.0.1,
 * where Windows binds each to its own address. With the adapter list
 * unavailable, wineserver binds where it was asked, as Windows does. */
#include <errno.h>
#include <ifaddrs.h>

int getifaddrs(struct ifaddrs** list) {
  *list = 0;
  errno = EOPNOTSUPP;
  return -1;
}

void freeifaddrs(struct ifaddrs* list) { (void)list; }

// veltra-relay: stands at a unit's address and passes datagrams on to the real
// unit and back, losing, duplicating, reordering and delaying them as told.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "tools/relay/udp_relay.h"

namespace {

// Written only by the signal handler and read by the main loop; volatile sig_atomic_t is the type
// a handler may safely set.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

struct Endpoint {
  std::string address;
  std::uint16_t port = 0;
};

// ADDRESS[:PORT], the port read as the C library reads a number at the start
// of a text; without one, the port given. Nothing when it is not 1 to 65535.
std::optional<Endpoint> endpoint_of(const std::string& text, std::uint16_t port) {
  // The last colon separates the port; with no colon, substr(0, npos) keeps the whole text as the
  // address.
  const auto colon = text.rfind(':');
  Endpoint e{text.substr(0, colon), port};
  if (colon == std::string::npos) return e;
  const std::string digits = text.substr(colon + 1);
  char* end = nullptr;
  errno = 0;
  // strtoul reads only the leading digits: "8080x" gives 8080. An empty or non-numeric port is
  // refused because end is left at the start.
  const unsigned long p = std::strtoul(digits.c_str(), &end, 10);
  if (end == digits.c_str() || errno == ERANGE || p == 0 || p > 65535) return std::nullopt;
  e.port = static_cast<std::uint16_t>(p);
  return e;
}

std::string usage() {
  return "usage: veltra-relay --listen ADDRESS[:PORT] --unit ADDRESS[:PORT] [faults]\n"
         "  --listen ADDRESS[:PORT]  where clients send (default 127.0.0.1:33334)\n"
         "  --unit ADDRESS[:PORT]    where the real unit listens (default 127.0.0.2:33334)\n" +
         veltra::relay::fault_options_help();
}

void print_stats(const char* what, const veltra::relay::DirectionStats& s) {
  std::printf("%s: received %llu, sent %llu, dropped %llu, duplicated %llu, held %llu, delayed %llu\n", what,
              static_cast<unsigned long long>(s.received), static_cast<unsigned long long>(s.sent),
              static_cast<unsigned long long>(s.dropped), static_cast<unsigned long long>(s.duplicated),
              static_cast<unsigned long long>(s.held), static_cast<unsigned long long>(s.delayed));
}

}  // namespace

int main(int argc, char** argv) {
  veltra::relay::RelayConfig config;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "-h") {
      std::cout << usage();
      return 0;
    }
    // Every option except help takes the next argument as its value.
    if (i + 1 >= argc) {
      std::cerr << name << " needs a value\n" << usage();
      return 2;
    }
    const std::string value = argv[++i];
    if (name == "--listen" || name == "--unit") {
      // References let one branch update either endpoint. The port already set serves as the
      // default when the value has no port.
      std::string& address = name == "--listen" ? config.listen_address : config.unit_address;
      std::uint16_t& port = name == "--listen" ? config.listen_port : config.unit_port;
      const auto endpoint = endpoint_of(value, port);
      if (!endpoint) {
        std::cerr << name << ": not ADDRESS[:PORT]: " << value << "\n";
        return 2;
      }
      address = endpoint->address;
      port = endpoint->port;
    } else if (const auto parsed = veltra::relay::parse_fault_option(name, value, config.faults); !parsed) {
      std::cerr << parsed.error() << "\n" << usage();
      return 2;
    }
  }
  veltra::relay::UdpRelay relay(config);
  if (const auto started = relay.start(); !started) {
    std::cerr << "veltra-relay: cannot listen on " << config.listen_address << ":" << config.listen_port << ": "
              << started.error() << "\n";
    return 1;
  }
  // Handlers are installed only after the relay is listening, so a failed start exits without
  // them.
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  std::cout << "veltra-relay: " << config.listen_address << ":" << config.listen_port << " -> " << config.unit_address
            << ":" << config.unit_port << " (seed " << config.faults.seed << ")" << std::endl;
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // stop joins the serving thread, so the statistics read afterwards are final.
  relay.stop();
  const auto stats = relay.stats();
  print_stats("to unit", stats.to_unit);
  print_stats("from unit", stats.from_unit);
  return 0;
}

#pragma once
// Host lists: one host a line ('#' starts a comment; several on a line split
// by blanks or commas), as --hosts reads them and --failed-hosts writes them,
// so a list written by one run can be given to the next.
#include <string>
#include <vector>

#include "link/core/result.h"

namespace veltra::fleet {

// Appends every host of the lines of text to hosts, in order.
void read_host_lines(const std::string& text, std::vector<std::string>& hosts);

// A host written as an IPv4 address must be four decimal numbers 0 to 255
// without leading zeros; the reason when it is not.
Result<void> check_host(const std::string& host);

// The hosts in their first order, each once.
std::vector<std::string> unique_hosts(const std::vector<std::string>& hosts);

// Whether a host list can replace the file at path (its folder takes a new
// file, and no folder stands at the path), without leaving anything there.
Result<void> check_host_list_writable(const std::string& path);

// A host list: a comment line, then the hosts, one a line.
std::string host_list_text(const std::string& comment, const std::vector<std::string>& hosts);

}  // namespace veltra::fleet

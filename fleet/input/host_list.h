#pragma once
// Host lists: one host a line ('#' starts a comment; several on a line split
// by blanks or commas), as --hosts reads them and --failed-hosts writes them,
// so a list written by one run can be given to the next. A MAC right after a
// host on its line is the unit expected there; a MAC alone names a unit by
// its MAC (see unit_target.h).
#include <string>
#include <vector>

#include "base/result.h"
#include "fleet/input/input_file.h"
#include "fleet/unit/unit_target.h"

namespace veltra::fleet {

// Appends every unit of the lines of text to targets, in order.
void read_host_lines(const std::string& text, std::vector<UnitTarget>& targets);

// The units a host list names, each host checked (check_host); refused with
// "NAME: " and the reason. veltra's --hosts and the fleet window's host list
// read lists alike.
Result<std::vector<UnitTarget>> host_list_targets(const std::string& text, const std::string& name);
Result<std::vector<UnitTarget>> read_host_list(const InputPath& file);

// A host written as an IPv4 address must be four decimal numbers 0 to 255
// without leading zeros; the reason when it is not.
Result<void> check_host(const std::string& host);

// Every target's host passes check_host; the first reason otherwise.
Result<void> check_hosts(const std::vector<UnitTarget>& targets);

// A host list: a comment line, then the units, one a line, each with its MAC
// where it is known.
std::string host_list_text(const std::string& comment, const std::vector<UnitTarget>& targets);

}  // namespace veltra::fleet

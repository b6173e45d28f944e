#pragma once
// How one unit's upload ended, as a fleet run counts it and as its row or
// line says it: the unit took the file, refused it, went silent at once
// (silent), went silent part of the way through (failed: it now holds an
// incomplete file), or the run was stopped between two block packets.
#include <cstddef>

#include "fleet/unit_verdict.h"
#include "link/net/uploader.h"

namespace veltra::fleet {

// fileSize is the file's length in bytes; stopped says that a stop request
// ended the upload before its next block packet.
UnitVerdict upload_verdict(const net::UploadOutcome& outcome, bool stopped, std::size_t fileSize);

}  // namespace veltra::fleet

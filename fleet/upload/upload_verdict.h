#pragma once
// How one unit's upload ended, as a fleet run counts it and as its row or
// line says it: the unit took the file, refused it, went silent at once
// (silent), went silent part of the way through (failed: it now holds an
// incomplete file), was another unit than the one meant (failed, nothing
// sent), or the run was stopped between two block packets.
#include <cstddef>

#include "fleet/unit/unit_verdict.h"
#include "fleet/upload/upload_engine.h"
#include "link/net/uploader.h"

namespace veltra::fleet {

// fileSize is the file's length in bytes; end.stopped says that a stop
// request ended the upload before its next block packet. Another unit than
// the one expected is refused, nothing of the file sent.
UnitVerdict upload_verdict(const UnitEnd& end, std::size_t fileSize);

}  // namespace veltra::fleet

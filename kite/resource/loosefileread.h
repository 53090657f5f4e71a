// Reading one plain file into a load record, shared by the packs that keep
// their bodies as files (the loose-file pack and the raw pack). Private to
// kite/resource.
#pragma once

#include <string>

#include "kite/resource/ResRecords.h"

namespace kite {
namespace respath {

// The file a path names below the game root, or below the temporary root
// when it holds the temporary marker.
std::string LooseFilePath(const std::string& gameRoot, const std::string& tempRoot,
                          const std::string& path);

// The whole file at `file` for the record `info`: result 0 with the bytes (an
// empty file: no buffer), 2 when its size cannot be read (missing), 1 when it
// cannot be opened or read whole or no buffer can be had. `who` names the
// pack in log lines.
ResLoadInfo ReadLooseFile(const std::string& file, const RealPathInfo& info, const char* who);

}  // namespace respath
}  // namespace kite

// The map tests' fixtures: maps written at build time by kite_map from the
// specs in tests/data/map (KITE_MAP_DATA/<spec name>.map).
#pragma once

#include <string>

#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

inline std::string MapFixturePath(const std::string& name) { return std::string(KITE_MAP_DATA) + "/" + name + ".map"; }

inline std::string MapFixture(const std::string& name) { return ScratchDir::ReadAll(MapFixturePath(name)); }

}  // namespace test
}  // namespace kite

// Helpers of the script package tests: packages written with the tools'
// writer library into a test's scratch folder, and edits that leave a
// package damaged in one chosen way.
#pragma once

#include <string>

#include "kite/common/DataFileKeys.h"
#include "tests/support/scratch_dir.h"
#include "tools/pakfile/pakfile.h"

namespace kite {
namespace test {

inline std::string PackageBytes(const pakfile::FileList& files) {
    return pakfile::Serialise(pakfile::Build(files));
}

// Writes <scratch>/<relative> holding a package of the files.
inline std::string WritePackage(const ScratchDir& dir, const std::string& relative, const pakfile::FileList& files) {
    return dir.Write(relative, PackageBytes(files));
}

// Seals package.index as it stands (edited bytes included) and makes the
// header describe it.
inline void SealIndexAsIs(pakfile::Package& package) {
    package.packedIndex = pakfile::Seal(package.index, ScriptPackageKey());
    package.header.packedIndexSize = static_cast<uint32_t>(package.packedIndex.size());
    package.header.indexSize = static_cast<uint32_t>(package.index.size());
}

}  // namespace test
}  // namespace kite

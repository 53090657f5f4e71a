// The documents the reader's hostile-input tests and its fuzz target share,
// all made by the writer: each is read as "main.ccbi" in a folder that also
// holds the side files (the second of a sub-file pair, and a document that
// names "main.ccbi" back).
#pragma once

#include <string>
#include <vector>

namespace kite {
namespace ccbi {

struct NamedDocument {
    std::string name;
    std::string bytes;
};

// "sub.ccbi" and "mutual.ccbi", for the folder beside "main.ccbi".
std::vector<NamedDocument> SideFiles();
// Documents that lie: counts, lengths and indexes past their bytes, a code
// too long for 64 bits, nesting past any screen, documents naming
// themselves or each other, and fan-out through sub-files.
std::vector<NamedDocument> LyingDocuments();

}  // namespace ccbi
}  // namespace kite

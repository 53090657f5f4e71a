// The script packages the update flow leaves in "scriptspak": one package
// from memory into the analyser, then every script of its tree unsealed as
// the package loader asks for it (length first, then the bytes). Seeds:
// packages the tools' writer builds from the scripts below. Properties: a
// script unseals to exactly its recorded length, and a package that reads
// whole reads back the scripts it was built from.
#include "fuzz/fuzz_target.h"
#include "scripting/lua/lua_helper/PackageAnalyser.h"
#include "tools/pakfile/pakfile.h"

namespace {

const kite::pakfile::FileList kScripts[] = {
    {{"main.lua", "print('hello')\n"}},
    {{"ui/login.lua", "local M = {}\nfunction M.show() return 1 end\nreturn M\n"},
     {"ui/widgets/button.lua", "return {w = 10, h = 4}\n"},
     {"data/empty.lua", ""}},
    {{"../up.lua", "return 1\n"}, {"/abs.lua", "return 2\n"}, {"dir/", "x"}},
};

// Every file below `dir`, with its path.
void Walk(const kite::DirNode& dir, const std::string& prefix,
          std::vector<std::pair<std::string, const kite::FileNode*>>& out) {
    for (const auto& [name, file] : dir.files) out.emplace_back(prefix + name, &file);
    for (const auto& [name, sub] : dir.subDirs) Walk(sub, prefix + name + "/", out);
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    int n = 0;
    for (const auto& files : kScripts)
        seeds.Add("package-" + std::to_string(n++) + ".pak", kite::pakfile::Serialise(kite::pakfile::Build(files)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const bool checked = kite::PackageAnalyser::CheckPackage(data, size, &why);
    KITE_FUZZ_CHECK(checked || !why.empty());
    kite::PackageAnalyser analyser;
    if (!analyser.ParsePackageFile(data, static_cast<uint32_t>(size))) {
        KITE_FUZZ_CHECK(!checked);
        return 0;
    }

    std::vector<std::pair<std::string, const kite::FileNode*>> files;
    Walk(analyser, "", files);
    std::map<std::string, std::string> plain;
    for (const auto& [path, node] : files) {
        uint32_t length = 0;
        analyser.GetFileBuffByNode(*node, nullptr, length);
        KITE_FUZZ_CHECK(length == node->size);
        std::string bytes(length, '\0');
        if (analyser.GetFileBuffByNode(*node, bytes.data(), length)) plain[path] = bytes;
    }
    KITE_FUZZ_CHECK(checked == (plain.size() == files.size()));

    // A package as the writer built it reads back what went in.
    for (const auto& scripts : kScripts) {
        const std::string built = kite::pakfile::Serialise(kite::pakfile::Build(scripts));
        if (built.size() != size || built.compare(0, size, reinterpret_cast<const char*>(data), size) != 0) continue;
        for (const auto& [name, body] : scripts) {
            const auto found = plain.find(kite::PackageAnalyser::NormalisePath(name));
            if (found != plain.end()) KITE_FUZZ_CHECK(found->second == body);
        }
    }
    return 0;
}

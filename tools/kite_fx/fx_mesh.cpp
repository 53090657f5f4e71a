// kite_fx mesh / skeleton: writes the chunk files from text specs and reads
// them back through the engine's resources.
//
//   kite_fx mesh build SPEC OUT       writes the mesh file (tools/meshfile)
//   kite_fx mesh info FILE            loads it as a CCMesh named by its path:
//       vertices=V indices=I idx=I,J,... vsize=S
//       elements=SEMANTIC/TYPE@OFFSET,... skeleton=NAME
//     or "refused: REASON" and status 1
//   kite_fx skeleton build SPEC OUT   writes the skeleton file
//   kite_fx skeleton play FILE --anim NAME --times T,...
//       enables that animation (weight 1, looping), and per time and bone
//       prints "t=T bone=H" and the 16 numbers of its offset matrix,
//       column-major, "%.4f"
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kite/mesh/CCAnimationState.h"
#include "kite/mesh/CCMesh.h"
#include "kite/mesh/CCSkeleton.h"
#include "tools/kite_fx/fx_commands.h"
#include "tools/meshfile/meshfile.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

namespace kite_fx {

// Usage text for both mesh subcommands, handed to BadArguments whenever RunMesh, Build (with mesh
// true) or MeshInfo refuses a command line.
const char kMeshUsage[] =
    "       kite_fx mesh build SPEC OUT\n"
    "       kite_fx mesh info FILE\n";
// Usage text for both skeleton subcommands, used by Build with mesh false and by the bad lambda of
// SkeletonPlay.
const char kSkeletonUsage[] =
    "       kite_fx skeleton build SPEC OUT\n"
    "       kite_fx skeleton play FILE --anim NAME --times T,...\n";

namespace {

// No SPEC, FILE or OUT of these commands reads as an option.
int RefuseOptions(const char* command, int argc, char** argv, const char* usage) {
    // Starts at 1 because argv[0] is the subcommand word ("build" or "info") that RunMesh or
    // RunSkeleton has already matched. The first argument that looks like an option is refused
    // with Unexpected's text.
    for (int i = 1; i < argc; ++i)
        if (kite_tools::LooksLikeOption(argv[i]))
            return BadArguments(command, kite_tools::Unexpected(argv[i]), usage);
    // Zero means go on. Callers return any nonzero value as the exit status.
    return 0;
}

// Shared by mesh build and skeleton build; the mesh flag picks both the usage text and the
// builder. Options are refused before the count is checked, so "build -x a" reports '-x' rather
// than a wrong count. argc 3 is "build", SPEC and OUT.
int Build(const char* command, int argc, char** argv, bool mesh) {
    const char* usage = mesh ? kMeshUsage : kSkeletonUsage;
    if (const int status = RefuseOptions(command, argc, argv, usage)) return status;
    if (argc != 3) return BadArguments(command, "build takes SPEC and OUT", usage);
    std::string spec, why;
    // An unreadable SPEC, or one the builder rejects, returns before OUT is opened, so no output
    // file is created or truncated.
    if (!kite_tools::ReadInput(argv[1], &spec, &why)) {
        std::fprintf(stderr, "kite_fx %s: %s\n", command, why.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    // The builder fills either bytes or error. Its failure is reported with the SPEC path in
    // front.
    bool ok = mesh ? meshfile::BuildMesh(spec, bytes, error) : meshfile::BuildSkeleton(spec, bytes, error);
    if (!ok) {
        std::fprintf(stderr, "kite_fx %s: %s: %s\n", command, argv[1], error.c_str());
        return 1;
    }
    // Binary mode keeps the bytes unchanged. A path that cannot be opened leaves the stream
    // failed, so the single check below covers both a failed open and a failed write.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "kite_fx %s: cannot write %s\n", command, argv[2]);
        return 1;
    }
    return 0;
}

// Loads the file into the resource the way the service would hand it over;
// null, with *why, when the file cannot be read.
template <class Resource>
Resource* Load(const char* path, std::string* why) {
    std::string bytes;
    if (!kite_tools::ReadInput(path, &bytes, why)) return nullptr;
    Resource* resource = new Resource(path, nullptr);
    resource->SetAsEmbeded(bytes.data(), static_cast<uint32_t>(bytes.size()));
    resource->Present();
    return resource;
}

// argc 2 means "info" and FILE. An unreadable file goes to stderr, while a file the mesh refuses
// prints "refused: ..." on stdout; both end with status 1.
int MeshInfo(int argc, char** argv) {
    if (const int status = RefuseOptions("mesh", argc, argv, kMeshUsage)) return status;
    if (argc != 2) return BadArguments("mesh", "info takes FILE", kMeshUsage);
    std::string why;
    kite::CCMesh* mesh = Load<kite::CCMesh>(argv[1], &why);
    if (!mesh) {
        std::fprintf(stderr, "kite_fx mesh: %s\n", why.c_str());
        return 1;
    }
    int status = 0;
    if (!mesh->GetLoadError().empty()) {
        std::printf("refused: %s\n", mesh->GetLoadError().c_str());
        status = 1;
    } else {
        std::string idx;
        // Each index takes two bytes, copied with memcpy into a uint16_t in host byte order, so
        // the read never needs alignment. For three indices 0,1,2 the loop builds "0", then "0,1",
        // then "0,1,2". A null buffer prints an empty idx even when indices is nonzero.
        const uint8_t* indices = mesh->GetIndexBuffer();
        for (uint32_t i = 0; indices && i < mesh->GetIndexCount(); ++i) {
            uint16_t v;
            std::memcpy(&v, indices + i * 2, 2);
            idx += (i ? "," : "") + std::to_string(v);
        }
        std::string elements;
        // Each element prints as numbers joined by commas, with no comma before the first:
        // semantic 0, type 2 at offset 12 gives "0/2@12".
        for (const kite::VertexElement& e : mesh->GetVertexElements())
            elements += (elements.empty() ? "" : ",") + std::to_string(e.GetSemantic()) + "/" +
                        std::to_string(e.GetType()) + "@" + std::to_string(e.GetOffset());
        std::printf("vertices=%u indices=%u idx=%s vsize=%u elements=%s skeleton=%s\n", mesh->GetVertexCount(),
                    mesh->GetIndexCount(), idx.c_str(), mesh->GetVertexSize(), elements.c_str(),
                    mesh->GetSkeletonName().c_str());
    }
    // Balances the new in Load on both the refused and the printed path.
    mesh->release();
    return status;
}

// argv[0] is "play" and argv[1] must be FILE. After that only --anim and --times are allowed, each
// with a value; when one is repeated, the later value wins. OptionValue receives &i so the loop
// resumes after the value it took.
int SkeletonPlay(int argc, char** argv) {
    auto bad = [](const std::string& why) { return BadArguments("skeleton", why, kSkeletonUsage); };
    if (argc < 2 || kite_tools::LooksLikeOption(argv[1])) return bad("play takes FILE first");
    const char* anim = nullptr;
    const char* times = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i]) || (option != "--anim" && option != "--times"))
            return bad(kite_tools::Unexpected(argv[i]));
        const char* value = kite_tools::OptionValue(argc, argv, &i);
        if (!value) return bad(option + " needs a value");
        (option == "--anim" ? anim : times) = value;
    }
    if (!anim || !times) return bad("play takes FILE --anim NAME --times T,...");
    // Every time is checked before the file is loaded. The bounds of plus or minus FLT_MAX keep
    // the float cast from overflowing. The original text is kept so "0.50" prints as t=0.50, not
    // 0.5.
    const std::vector<std::string> timeTexts = kite_tools::ListWords(times, ',');
    std::vector<float> timeValues;
    for (const std::string& item : timeTexts) {
        double t = 0;
        if (!kite_tools::ParseNumber(item.c_str(), -FLT_MAX, FLT_MAX, &t))
            return bad("a time is a finite number, not '" + item + "'");
        timeValues.push_back(static_cast<float>(t));
    }
    std::string why;
    kite::CCSkeleton* skeleton = Load<kite::CCSkeleton>(argv[1], &why);
    if (!skeleton) {
        std::fprintf(stderr, "kite_fx skeleton: %s\n", why.c_str());
        return 1;
    }
    // The skeleton fills the set, and the named animation is looked up in it. A missing name
    // releases the skeleton before returning 1.
    kite::CCAnimationStateSet states;
    skeleton->_initAnimationState(&states);
    kite::CCAnimationState* state = states.getAnimationState(anim);
    if (!state) {
        std::fprintf(stderr, "kite_fx skeleton: no animation \"%s\"\n", anim);
        skeleton->release();
        return 1;
    }
    state->setWeight(1);
    state->setLoop(true);
    state->setEnabled(true);
    // One matrix per bone, reused for every time. With no bones nothing prints, and
    // _getBoneMatrices is never given an empty vector's data pointer.
    std::vector<kite::kmMat4> matrices(skeleton->getNumBones());
    for (size_t k = 0; k < timeValues.size(); ++k) {
        // The time lives in the state set, so the skeleton sees it only after setAnimationState
        // applies the whole set. Only then are the matrices read.
        state->setTimePosition(timeValues[k]);
        skeleton->setAnimationState(states);
        if (!matrices.empty()) skeleton->_getBoneMatrices(matrices.data());
        for (size_t b = 0; b < matrices.size(); ++b) {
            std::printf("t=%s bone=%zu", timeTexts[k].c_str(), b);
            // The 16 floats of mat print in their stored order.
            for (float v : matrices[b].mat) std::printf(" %.4f", v);
            std::printf("\n");
        }
    }
    skeleton->release();
    return 0;
}

}  // namespace

// argv[0] is the subcommand word. Build and MeshInfo get the same argc and argv, so their counts
// include that word.
int RunMesh(int argc, char** argv) {
    if (argc < 1) return BadArguments("mesh", "build or info?", kMeshUsage);
    if (std::strcmp(argv[0], "build") == 0) return Build("mesh", argc, argv, true);
    if (std::strcmp(argv[0], "info") == 0) return MeshInfo(argc, argv);
    return BadArguments("mesh", std::string("unknown subcommand '") + argv[0] + "'", kMeshUsage);
}

// Same dispatch as RunMesh, but "play" goes to SkeletonPlay, which parses its own options.
int RunSkeleton(int argc, char** argv) {
    if (argc < 1) return BadArguments("skeleton", "build or play?", kSkeletonUsage);
    if (std::strcmp(argv[0], "build") == 0) return Build("skeleton", argc, argv, false);
    if (std::strcmp(argv[0], "play") == 0) return SkeletonPlay(argc, argv);
    return BadArguments("skeleton", std::string("unknown subcommand '") + argv[0] + "'", kSkeletonUsage);
}

}  // namespace kite_fx

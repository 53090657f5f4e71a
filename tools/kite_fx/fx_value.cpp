// kite_fx value: dynamic attributes from their one-line texts.
//
//   kite_fx value dyn TEXT T...   the attribute's value at each time T,
//                                 "%.4f" each, space-separated, one line
//   kite_fx value parse TEXT      "fixed|random|curved N" (N the number of
//                                 control points, 0 for the first two), then
//                                 the text read back from the attribute
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kite/particle_system/CCParticleAttribute.h"
#include "kite/particle_system/DynamicAttribute.h"
#include "tools/kite_fx/fx_commands.h"

namespace kite_fx {

const char kValueUsage[] =
    "       kite_fx value dyn TEXT T...\n"
    "       kite_fx value parse TEXT\n";

namespace {

using kite::DynamicAttribute;
using kite::DynamicAttributeCurved;

int BadArguments(const char* why) {
    std::fprintf(stderr, "kite_fx value: %s\n%s", why, kValueUsage);
    return 2;
}

bool ParseTime(const char* text, float& out) {
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE) return false;
    out = value;
    return true;
}

int Dyn(int argc, char** argv) {
    if (argc < 2) return BadArguments("dyn needs a text and at least one time");
    std::unique_ptr<DynamicAttribute> attribute(kite::CCParticleAttribute::ParseDynamicAttribute(argv[0]));
    std::string line;
    for (int i = 1; i < argc; ++i) {
        float time = 0.0f;
        if (!ParseTime(argv[i], time)) return BadArguments("a time is not a number");
        char value[64];
        std::snprintf(value, sizeof value, "%.4f", attribute->GetValue(time));
        if (!line.empty()) line += ' ';
        line += value;
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

int Parse(int argc, char** argv) {
    if (argc != 1) return BadArguments("parse takes one text");
    std::unique_ptr<DynamicAttribute> attribute(kite::CCParticleAttribute::ParseDynamicAttribute(argv[0]));
    const char* kind = "fixed";
    size_t points = 0;
    if (attribute->GetType() == DynamicAttribute::DAT_RANDOM) kind = "random";
    if (auto* curved = dynamic_cast<DynamicAttributeCurved*>(attribute.get())) {
        kind = "curved";
        points = curved->GetNumControlPoints();
    }
    std::string text;
    kite::CCParticleAttribute::GetDynamicAttribute(attribute.get(), text);
    std::printf("%s %zu\n%s\n", kind, points, text.c_str());
    return 0;
}

}  // namespace

int RunValue(int argc, char** argv) {
    if (argc < 1) return BadArguments("value needs a subcommand");
    if (std::strcmp(argv[0], "dyn") == 0) return Dyn(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "parse") == 0) return Parse(argc - 1, argv + 1);
    return BadArguments("unknown subcommand");
}

}  // namespace kite_fx

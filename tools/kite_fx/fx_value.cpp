// kite_fx value: dynamic attributes from their one-line texts.
//
//   kite_fx value dyn TEXT T...   the attribute's value at each time T,
//                                 "%.4f" each, space-separated, one line
//   kite_fx value parse TEXT      "fixed|random|curved N" (N the number of
//                                 control points, 0 for the first two), then
//                                 the text read back from the attribute
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kite/particle_system/CCParticleAttribute.h"
#include "kite/particle_system/DynamicAttribute.h"
#include "tools/kite_fx/fx_commands.h"
#include "tools/tool_usage.h"

namespace kite_fx {

const char kValueUsage[] =
    "       kite_fx value dyn TEXT T...\n"
    "       kite_fx value parse TEXT\n";

namespace {

using kite::DynamicAttribute;
using kite::DynamicAttributeCurved;

int Bad(const std::string& why) { return BadArguments("value", why, kValueUsage); }

int Dyn(int argc, char** argv) {
    if (argc < 2) return Bad("dyn needs a text and at least one time");
    // No text of an attribute ("fixed:2.5", "curve_linear:0 0|1 10|", a
    // bare number) reads as an option.
    if (kite_tools::LooksLikeOption(argv[0])) return Bad(kite_tools::Unexpected(argv[0]));
    std::vector<float> times;
    for (int i = 1; i < argc; ++i) {
        double time = 0;
        if (!kite_tools::ParseNumber(argv[i], -FLT_MAX, FLT_MAX, &time))
            return Bad(std::string("a time is a finite number, not '") + argv[i] + "'");
        times.push_back(static_cast<float>(time));
    }
    std::unique_ptr<DynamicAttribute> attribute(kite::CCParticleAttribute::ParseDynamicAttribute(argv[0]));
    std::string line;
    for (const float time : times) {
        char value[64];
        std::snprintf(value, sizeof value, "%.4f", attribute->GetValue(time));
        if (!line.empty()) line += ' ';
        line += value;
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

int Parse(int argc, char** argv) {
    if (argc != 1) return Bad("parse takes one text");
    if (kite_tools::LooksLikeOption(argv[0])) return Bad(kite_tools::Unexpected(argv[0]));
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
    if (argc < 1) return Bad("value needs a subcommand");
    if (std::strcmp(argv[0], "dyn") == 0) return Dyn(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "parse") == 0) return Parse(argc - 1, argv + 1);
    return Bad(std::string("unknown subcommand '") + argv[0] + "'");
}

}  // namespace kite_fx

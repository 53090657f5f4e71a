// Case "ease_table": what every ease hands its inner action, for a person to
// review against the curves once and for the tests to hold the engine to.
//
//   <class> <parameter> t=<t> <value>        at t = 0, 0.25, 0.5, 0.75, 1 and
//                                            the class's own telling points
//   <class> <parameter> period-after <p>     elastic curves: the period kept
//                                            after the updates above
//   <class> <parameter> reverse <class> <parameter>
//
// The rate family runs with rate 2, the elastic ones with periods 0.3 and 0.
// Values are printed with %.9g, so every float shows exactly. No director or
// GL context is needed: the eases are updated directly around a probe.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "kite/actions/CCActionEase.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "tests/support/interval_probe.h"
#include "tools/kite_fx/fx_commands.h"

namespace kite_fx {

const char kEaseTableUsage[] = "       kite_fx ease_table\n";

namespace {

using namespace kite;

struct EaseRow {
    const char* name;
    std::function<CCActionEase*(CCActionInterval*)> make;
    const char* parameter;    // as printed; "-" for none
    std::vector<float> extra;  // telling points beyond the five
};

// The floats on both sides of each bound the bounce curve compares in double
// precision.
std::vector<float> AroundBounds(std::initializer_list<double> bounds) {
    std::vector<float> points;
    for (double bound : bounds) {
        float above = static_cast<float>(bound);
        if (static_cast<double>(above) < bound) above = std::nextafter(above, 2.0f);
        points.push_back(std::nextafter(above, 0.0f));
        points.push_back(above);
    }
    return points;
}

std::vector<EaseRow> Rows() {
    const auto bounds = {1 / 2.75, 2 / 2.75, 2.5 / 2.75};
    std::vector<float> inOut = {0.2f, 0.8f};
    for (double bound : bounds) {
        inOut.push_back(static_cast<float>((1 - bound) / 2));
        inOut.push_back(static_cast<float>((1 + bound) / 2));
    }
    return {
        {"CCActionEase", [](CCActionInterval* a) { return CCActionEase::create(a); }, "-", {}},
        {"CCEaseRateAction", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 2); }, "2", {}},
        {"CCEaseIn", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, "2", {}},
        {"CCEaseOut", [](CCActionInterval* a) { return CCEaseOut::create(a, 2); }, "2", {}},
        {"CCEaseInOut", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, "2", {0.49999997f}},
        {"CCEaseExponentialIn", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, "-", {0.001f}},
        {"CCEaseExponentialOut", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, "-",
         {0.999f}},
        {"CCEaseExponentialInOut", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, "-",
         {0.49999997f}},
        {"CCEaseSineIn", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, "-", {}},
        {"CCEaseSineOut", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, "-", {}},
        {"CCEaseSineInOut", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, "-", {}},
        {"CCEaseElastic", [](CCActionInterval* a) { return CCEaseElastic::create(a, 0.3f); }, "0.3", {}},
        {"CCEaseElasticIn", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.3f); }, "0.3",
         {0.001f, 0.999f}},
        {"CCEaseElasticIn", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0); }, "0",
         {0.001f, 0.999f}},
        {"CCEaseElasticOut", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.3f); }, "0.3",
         {0.001f, 0.999f}},
        {"CCEaseElasticOut", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0); }, "0",
         {0.001f, 0.999f}},
        {"CCEaseElasticInOut", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.3f); }, "0.3",
         {0.001f, 0.49999997f, 0.999f}},
        {"CCEaseElasticInOut", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0); }, "0",
         {0.001f, 0.49999997f, 0.999f}},
        {"CCEaseBounce", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, "-", {}},
        {"CCEaseBounceIn", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, "-", {}},
        {"CCEaseBounceOut", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, "-",
         AroundBounds(bounds)},
        {"CCEaseBounceInOut", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, "-", inOut},
        {"CCEaseBackIn", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, "-", {0.42f}},
        {"CCEaseBackOut", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, "-", {0.58f}},
        {"CCEaseBackInOut", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, "-", {0.21f, 0.79f}},
    };
}

// The class name a reverse prints under, from the classes of the table.
std::string NameOf(CCObject* action, const std::vector<std::pair<std::type_index, const char*>>& names) {
    if (!action) return "null";
    for (const auto& entry : names)
        if (entry.first == std::type_index(typeid(*action))) return entry.second;
    return "?";
}

std::string ParameterOf(CCObject* action) {
    char text[32];
    if (auto* rate = dynamic_cast<CCEaseRateAction*>(action)) {
        std::snprintf(text, sizeof text, "%.9g", rate->getRate());
        return text;
    }
    if (auto* elastic = dynamic_cast<CCEaseElastic*>(action)) {
        std::snprintf(text, sizeof text, "%.9g", elastic->getPeriod());
        return text;
    }
    return "-";
}

}  // namespace

int RunEaseTable(int argc, char** argv) {
    if (argc != 0)
        return BadArguments("ease_table", std::string("takes nothing, not '") + argv[0] + "'", kEaseTableUsage);
    using kite::test::IntervalProbe;
    const std::vector<EaseRow> rows = Rows();
    std::vector<std::pair<std::type_index, const char*>> names;
    for (const EaseRow& row : rows) {
        CCActionEase* sample = row.make(IntervalProbe::make("inner", 1));
        names.emplace_back(std::type_index(typeid(*sample)), row.name);
    }

    for (const EaseRow& row : rows) {
        CCActionEase* ease = row.make(IntervalProbe::make("inner", 1));
        auto* inner = static_cast<IntervalProbe*>(ease->getInnerAction());
        std::vector<float> points = {0, 0.25f, 0.5f, 0.75f, 1};
        points.insert(points.end(), row.extra.begin(), row.extra.end());
        for (float t : points) {
            ease->update(t);
            std::printf("%s %s t=%.9g %.9g\n", row.name, row.parameter, t, inner->last);
        }
        if (auto* elastic = dynamic_cast<CCEaseElastic*>(ease))
            std::printf("%s %s period-after %.9g\n", row.name, row.parameter, elastic->getPeriod());
    }
    for (const EaseRow& row : rows) {
        CCActionEase* ease = row.make(IntervalProbe::make("inner", 1));
        // The elastic in-out keeps the period it substitutes at its first
        // update inside (0, 1); the reverse is taken after one.
        ease->update(0.5f);
        CCActionInterval* reversed = ease->reverse();
        std::printf("%s %s reverse %s %s\n", row.name, row.parameter, NameOf(reversed, names).c_str(),
                    ParameterOf(reversed).c_str());
    }
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}

}  // namespace kite_fx

/*
 * Implements the effect-script text readers and writers, the tolerant comparisons, and the string,
 * random, vector and colour helpers declared with the class. Readers route null text through
 * OrEmpty, so sscanf and strtoll always get a string. Writers format with snprintf into fixed
 * local buffers and return the text as a std::string. The random helpers all draw from UnitRandom,
 * so each RandomDeviant call consumes one rand() result.
 */
#include "kite/particle_system/CCParticleHelper.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "kite/kazmath/quaternion.h"
#include "kite/support/StrUtil.h"

namespace kite {

namespace {

// Single numbers fit easily: the widest float in "%.4f" is 46 characters.
constexpr size_t kNumberText = 64;
// Up to four numbers of that width.
constexpr size_t kVectorText = 256;

// The angle factors effects have always used; saved effects and their
// reference pictures depend on these exact values, so they are not pi.
// Both products are worked in double, as written, and rounded once to float.
constexpr double kPi = 3.141592;
constexpr double kDegreesToRadians = 0.017453;

// Only these three count as blanks for Trim, so a trailing newline survives trimming.
const char kBlanks[] = " \t\r";

// Null becomes empty text, so the readers below fail to match instead of reading through a null
// pointer.
const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

float CCParticleHelper::ParseFloat(const char* text) {
    float value = 0.0f;
    // sscanf returns 0 or EOF when no number leads, as for "abc" or "", and both cases give 0.
    if (std::sscanf(OrEmpty(text), "%f", &value) != 1) return 0.0f;
    return value;
}

int CCParticleHelper::ParseInt(const char* text) {
    // strtol rather than "%d": an out-of-range number in a hostile script
    // must not be undefined behaviour. Same leading blanks, sign and digits.
    const char* start = OrEmpty(text);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    // No digits consumed, as for "x12" or "", means 0 rather than whatever strtoll returned.
    if (end == start) return 0;
    // strtoll itself saturates at the long long limits, so both "3000000000" and
    // "99999999999999999999" end here as INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool CCParticleHelper::ParseBool(const char* text) { return strncasecmp(OrEmpty(text), "true", 4) == 0; }

void CCParticleHelper::ParseVec2(const char* text, kmVec2* out) {
    if (!out) return;
    std::sscanf(OrEmpty(text), "%f %f", &out->x, &out->y);
}

void CCParticleHelper::ParseVec3(const char* text, kmVec3* out) {
    if (!out) return;
    std::sscanf(OrEmpty(text), "%f %f %f", &out->x, &out->y, &out->z);
}

void CCParticleHelper::ParseColor(const char* text, ccColor4F* out) {
    if (!out) return;
    std::sscanf(OrEmpty(text), "%f %f %f %f", &out->r, &out->g, &out->b, &out->a);
}

void CCParticleHelper::ParseRect(const char* text, CCRect* out) {
    if (!out) return;
    // These fill in whatever the text omits, so empty text gives origin (-32, -32) and size (64,
    // 64).
    float minX = -32.0f, minY = -32.0f, maxX = 32.0f, maxY = 32.0f;
    std::sscanf(OrEmpty(text), "%f %f %f %f", &minX, &minY, &maxX, &maxY);
    out->origin.x = minX;
    out->origin.y = minY;
    // Worked case: "10" alone gives minX 10 with the other defaults, so width 32 - 10 = 22 and
    // height 64.
    out->size.width = maxX - minX;
    out->size.height = maxY - minY;
}

std::string CCParticleHelper::ToString(float value) {
    char text[kNumberText];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

std::string CCParticleHelper::ToString(int value) {
    char text[kNumberText];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::string CCParticleHelper::ToString(bool value) { return value ? "true" : "false"; }

std::string CCParticleHelper::ToString(const kmVec2& value) {
    char text[kVectorText];
    std::snprintf(text, sizeof text, "%.4f %.4f", value.x, value.y);
    return text;
}

std::string CCParticleHelper::ToString(const kmVec3& value) {
    char text[kVectorText];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f", value.x, value.y, value.z);
    return text;
}

std::string CCParticleHelper::ToString(const ccColor4F& value) {
    char text[kVectorText];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", value.r, value.g, value.b, value.a);
    return text;
}

std::string CCParticleHelper::ToString(const CCRect& value) {
    char text[kVectorText];
    // Writes the max corner, the form ParseRect reads back: origin (0, 0) with size (10, 5) gives
    // "0.0000 0.0000 10.0000 5.0000".
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", value.origin.x, value.origin.y,
                  value.origin.x + value.size.width, value.origin.y + value.size.height);
    return text;
}

bool CCParticleHelper::IsEqual(float a, float b) {
    const double difference = static_cast<double>(a) - static_cast<double>(b);
    // Both bounds are inclusive: 1.0f against 1.000005f differs by about 0.000005 and counts as
    // equal, while 1.0f against 1.0001f does not.
    return difference >= -0.00001 && difference <= 0.00001;
}

bool CCParticleHelper::IsEqual(const kmVec2& a, const kmVec2& b) { return IsEqual(a.x, b.x) && IsEqual(a.y, b.y); }

bool CCParticleHelper::IsEqual(const kmVec3& a, const kmVec3& b) {
    return IsEqual(a.x, b.x) && IsEqual(a.y, b.y) && IsEqual(a.z, b.z);
}

bool CCParticleHelper::IsEqual(const ccColor4F& a, const ccColor4F& b) {
    return IsEqual(a.r, b.r) && IsEqual(a.g, b.g) && IsEqual(a.b, b.b) && IsEqual(a.a, b.a);
}

void CCParticleHelper::Trim(std::string& text, bool left, bool right) {
    if (right) {
        const size_t last = text.find_last_not_of(kBlanks);
        // For all-blank text last is npos and erase(0) empties it; "ab \t" becomes "ab".
        text.erase(last == std::string::npos ? 0 : last + 1);
    }
    // find_first_not_of gives npos on empty or all-blank text, and erase(0, npos) clears to the
    // end.
    if (left) text.erase(0, text.find_first_not_of(kBlanks));
}

bool CCParticleHelper::StartsWith(const std::string& text, const std::string& pattern, bool lowerCase) {
    if (pattern.empty() || pattern.size() > text.size()) return false;
    std::string start = text.substr(0, pattern.size());
    // Only the slice is lowered, so with lowerCase a pattern holding capitals can never match.
    if (lowerCase) ToLowerCase(start);
    return start == pattern;
}

bool CCParticleHelper::EndsWith(const std::string& text, const std::string& pattern, bool lowerCase) {
    if (pattern.empty() || pattern.size() > text.size()) return false;
    std::string end = text.substr(text.size() - pattern.size());
    if (lowerCase) ToLowerCase(end);
    return end == pattern;
}

void CCParticleHelper::ToLowerCase(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CCParticleHelper::ToUpperCase(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CCParticleHelper::Split(std::vector<std::string>& out, const std::string& text, const std::string& delims,
                             unsigned int maxSplits, bool preserveDelims) {
    // The engine's split, without the empty piece it gives for an empty text.
    out = StrUtil::split(text, delims, maxSplits, preserveDelims);
    // std::remove drops every empty piece wherever it appears, not only a single one.
    out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
}

bool CCParticleHelper::EqualsNoCase(const std::string& a, const std::string& b) {
    // Different lengths can never match, and this check also keeps the index loop inside b.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Casting to unsigned char keeps bytes above 127 inside the range std::tolower accepts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

float CCParticleHelper::UnitRandom() { return static_cast<float>(std::rand()) / 2147483648.0f; }

float CCParticleHelper::RangeRandom(float a, float b) { return a + (b - a) * UnitRandom(); }

kmVec3* CCParticleHelper::Perpendicular(kmVec3* out, const kmVec3* in) {
    if (!out || !in) return nullptr;
    static const kmVec3 kUnitX = {1.0f, 0.0f, 0.0f};
    static const kmVec3 kUnitY = {0.0f, 1.0f, 0.0f};
    kmVec3 result;
    kmVec3Cross(&result, in, &kUnitX);
    // Parallel to x (or nearly so): the cross product vanishes, use y.
    if (kmVec3LengthSq(&result) < 1e-12f) kmVec3Cross(&result, in, &kUnitY);
    kmVec3Normalize(out, &result);
    return out;
}

kmVec3* CCParticleHelper::RandomDeviant(float angle, const kmVec3* up, kmVec3* out, const kmVec3* base) {
    if (!up || !out || !base) return nullptr;
    // Spin `up` a random amount around base, then tilt base about it; the
    // order of the two rand-driven steps is what recorded effects expect.
    kmQuaternion q;
    kmVec3 axis = *up;
    // The spin angle is UnitRandom() * 2 * kPi, so it lies in [0, 2 * kPi] radians and draws one
    // rand() result.
    kmQuaternionRotationAxis(&q, base, static_cast<float>(UnitRandom() * kPi * 2));
    kmVec3 turned;
    kmQuaternionMultiplyVec3(&turned, &q, &axis);
    // The tilt uses the fixed factor, so an angle of 90 becomes 90 * 0.017453 = 1.57077 radians.
    kmQuaternionRotationAxis(&q, &turned, static_cast<float>(angle * kDegreesToRadians));
    // base is copied before out is written, so a caller may pass the same vector as base and out.
    const kmVec3 from = *base;
    kmQuaternionMultiplyVec3(out, &q, &from);
    return out;
}

void CCParticleHelper::SaturateColor(ccColor4F& colour) {
    // Worked case: (1.2, -0.1, 0.5, 1) becomes (1, 0, 0.5, 1).
    const auto clamp01 = [](float& v) { v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    clamp01(colour.r);
    clamp01(colour.g);
    clamp01(colour.b);
    clamp01(colour.a);
}

void CCParticleHelper::SubColour(ccColor4F& out, const ccColor4F& a, const ccColor4F& b) {
    // Each channel reads only its own inputs, so out may be the same colour as a or b.
    out.r = a.r - b.r;
    out.g = a.g - b.g;
    out.b = a.b - b.b;
    out.a = a.a - b.a;
}

void CCParticleHelper::AddColour(ccColor4F& out, const ccColor4F& a, const ccColor4F& b) {
    out.r = a.r + b.r;
    out.g = a.g + b.g;
    out.b = a.b + b.b;
    out.a = a.a + b.a;
}

void CCParticleHelper::ScaleColour(ccColor4F& colour, float factor) {
    // A factor of 0 gives (0, 0, 0, 0), and channels pushed past 1 stay there until SaturateColor
    // clamps them.
    colour.r *= factor;
    colour.g *= factor;
    colour.b *= factor;
    colour.a *= factor;
}

}  // namespace kite

// The text forms of effect-script values, and the few string, random, vector
// and colour helpers that every effect class shares.
//
// Effect scripts come from the update server, so every reader here takes any
// text (null included) and answers a value: what does not read keeps the
// value it had, or 0 for a single number. None of them reports failure; the
// callers that know what a setting means log bad ones.
//
// The text forms are fixed: writers use "%.4f" per float, so a saved script
// reads back to four decimals. Saving compares against class defaults with
// IsEqual, which allows 0.00001.
//
// Random numbers come from the C library's rand(), which the engine never
// seeds: tests and tools that want repeatable draws call srand themselves.
#pragma once

#include <string>
#include <vector>

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/kazmath/vec2.h"
#include "kite/kazmath/vec3.h"

namespace kite {

class CCParticleHelper {
public:
    // One number read with "%f" / "%d"; 0 when the text does not start with
    // one. An int beyond the int range is clamped to it.
    static float ParseFloat(const char* text);
    static int ParseInt(const char* text);
    // True when the first four characters are "true" in any letter case,
    // whatever follows ("true1" too; " true" is false).
    static bool ParseBool(const char* text);
    // "%f %f", "%f %f %f", "%f %f %f %f" (r g b a): components the text does
    // not supply keep the value the target had. A null target does nothing.
    static void ParseVec2(const char* text, kmVec2* out);
    static void ParseVec3(const char* text, kmVec3* out);
    static void ParseColor(const char* text, ccColor4F* out);
    // "min x, min y, max x, max y"; numbers the text lacks count as
    // -32, -32, 32, 32. The rectangle gets origin (min x, min y) and size
    // (max - min) as they come, negative extents included.
    static void ParseRect(const char* text, CCRect* out);

    static std::string ToString(float value);
    static std::string ToString(int value);
    static std::string ToString(bool value);
    static std::string ToString(const kmVec2& value);
    static std::string ToString(const kmVec3& value);
    static std::string ToString(const ccColor4F& value);
    // min x, min y, max x (origin + width), max y (origin + height).
    static std::string ToString(const CCRect& value);

    // Floats are equal when their difference, taken in double, lies within
    // +-0.00001; vectors and colours component by component.
    // Names of emitters, affectors and techniques compare without case.
    static bool EqualsNoCase(const std::string& a, const std::string& b);
    static bool IsEqual(float a, float b);
    static bool IsEqual(int a, int b) { return a == b; }
    static bool IsEqual(bool a, bool b) { return a == b; }
    static bool IsEqual(const kmVec2& a, const kmVec2& b);
    static bool IsEqual(const kmVec3& a, const kmVec3& b);
    static bool IsEqual(const ccColor4F& a, const ccColor4F& b);

    // Strips spaces, tabs and carriage returns: the right end first, then
    // the left.
    static void Trim(std::string& text, bool left = true, bool right = true);
    // False for an empty pattern or one longer than the text. With lowerCase
    // the text's end is lowered before the comparison, the pattern never.
    static bool StartsWith(const std::string& text, const std::string& pattern, bool lowerCase = true);
    static bool EndsWith(const std::string& text, const std::string& pattern, bool lowerCase = true);
    static void ToLowerCase(std::string& text);
    static void ToUpperCase(std::string& text);
    // The pieces of `text` between characters of `delims`, in order; never an
    // empty piece. maxSplits 0 splits without limit, else the rest after that
    // many splits is one last piece. With preserveDelims every run of
    // delimiters after a piece is a piece of its own.
    static void Split(std::vector<std::string>& out, const std::string& text, const std::string& delims = "\t\n ",
                      unsigned int maxSplits = 0, bool preserveDelims = false);

    // rand() / 2^31 in single precision: in [0, 1], and exactly 1 for the
    // largest results of rand(), which round up to 2^31.
    static float UnitRandom();
    // a + (b - a) * UnitRandom(); b below a is allowed.
    static float RangeRandom(float a, float b);

    // A unit vector perpendicular to `in`: in x (1, 0, 0), or in x (0, 1, 0)
    // when in lies along x. Null when either pointer is null.
    static kmVec3* Perpendicular(kmVec3* out, const kmVec3* in);
    // `base` turned by `angle` degrees away from itself, in a random
    // direction around it; `up` must be perpendicular to base (Perpendicular
    // gives one). Null when any pointer is null.
    static kmVec3* RandomDeviant(float angle, const kmVec3* up, kmVec3* out, const kmVec3* base);

    // Colours, every channel alpha included.
    static void SaturateColor(ccColor4F& colour);
    static void SubColour(ccColor4F& out, const ccColor4F& a, const ccColor4F& b);
    static void AddColour(ccColor4F& out, const ccColor4F& a, const ccColor4F& b);
    static void ScaleColour(ccColor4F& colour, float factor);
};

}  // namespace kite

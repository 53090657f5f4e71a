// The engine's two-dimensional values: points, sizes and rectangles in
// single-precision floats, and their brace texts ('{x, y}',
// '{{x, y},{w, h}}') as the sprite-frame property lists and the interface
// layouts write them.
//
// The three are full CCObjects so that containers can hold them: every
// construction, copies included, takes a new object id with a count of 1, and
// a CCRect is three objects (the rectangle, then its origin, then its size).
// Assignment copies the values only; the id and counts stay.
//
// The text functions return the whole text, keep no shared buffer and may be
// called from any thread; the value classes themselves are main-thread
// objects. Parsers never read past the end of their text and give the zero
// value for anything they cannot read.
#pragma once

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCObject.h"
#include "kite/kazmath/vec2.h"

namespace kite {

class CCPoint : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    float x;
    float y;

    CCPoint();
    CCPoint(float x, float y);
    explicit CCPoint(const kmVec2& v);
    CCPoint(const CCPoint& other);
    CCPoint& operator=(const CCPoint& other);
    ~CCPoint() override;

    void setPoint(float x, float y);

    // Component-wise; operator/ has no guard against a zero component.
    CCPoint operator+(const CCPoint& right) const;
    CCPoint operator-(const CCPoint& right) const;
    CCPoint operator*(const CCPoint& right) const;
    CCPoint operator/(const CCPoint& right) const;
    CCPoint add(const CCPoint& right) const { return *this + right; }
    CCPoint sub(const CCPoint& right) const { return *this - right; }
    CCPoint mult(float factor) const;
    // A divisor closer to 0 than 0.000001 is replaced by 0.000001 with its
    // own sign (+ for 0), so (1, 1) / 0 is (1000000, 1000000) and (1, 1) / -2
    // is (-0.5, -0.5).
    CCPoint div(float divisor) const;

    // True when both float differences, taken as doubles, are strictly below
    // the variance; a NaN equals nothing.
    bool equals(const CCPoint& target, float variance) const;
    // `equals` with the variance 0.000001.
    static bool CCPointEqualToPoint(const CCPoint& point1, const CCPoint& point2);

    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCSize : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    float width;
    float height;

    CCSize();
    // Negative extents are kept.
    CCSize(float width, float height);
    CCSize(const CCSize& other);
    CCSize& operator=(const CCSize& other);
    ~CCSize() override;

    void setSize(float width, float height);
    // Exact equality of both extents.
    bool equals(const CCSize& target) const;
    static bool CCSizeEqualToSize(const CCSize& size1, const CCSize& size2);

    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCRect : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCPoint origin;  // the corner with the smallest coordinates
    CCSize size;     // never negative once set through setRect

    CCRect();
    CCRect(float x, float y, float width, float height);
    CCRect(const CCRect& other);
    CCRect& operator=(const CCRect& other);
    ~CCRect() override;

    // A negative width or height is stored as 0.
    void setRect(float x, float y, float width, float height);

    float getMinX() const { return origin.x; }
    float getMinY() const { return origin.y; }
    float getMaxX() const { return origin.x + size.width; }
    float getMaxY() const { return origin.y + size.height; }
    // Worked in double precision, stored as float.
    float getMidX() const;
    float getMidY() const;

    // Origins by CCPoint::equals with 0.000001, sizes exactly.
    bool equals(const CCRect& rect) const;
    // Edges included.
    bool containsPoint(const CCPoint& point) const;
    // Rectangles that only touch intersect.
    bool intersectsRect(const CCRect& rect) const;
    // This rectangle becomes the smallest one holding both.
    void merge(const CCRect& rect);
    // The overlap of the two; an extent that is not positive is 0, and the
    // origin is the larger of the two origins even when they do not overlap.
    CCRect getIntersectsRect(const CCRect& rect) const;

    static bool CCRectEqualToRect(const CCRect& rect1, const CCRect& rect2);
    static bool CCRectContainsPoint(const CCRect& rect, const CCPoint& point);
    static bool CCRectIntersectsRect(const CCRect& rect1, const CCRect& rect2);

    CCObject* copyWithZone(CCZone* pZone) override;
};

inline CCPoint ccp(float x, float y) { return CCPoint(x, y); }
inline CCPoint CCPointMake(float x, float y) { return CCPoint(x, y); }
inline CCSize CCSizeMake(float width, float height) { return CCSize(width, height); }
inline CCRect CCRectMake(float x, float y, float width, float height) {
    return CCRect(x, y, width, height);
}

// Zero values, one set per file that includes this header, built before main.
static const CCPoint CCPointZero = CCPoint(0, 0);
static const CCSize CCSizeZero = CCSize(0, 0);
static const CCRect CCRectZero = CCRect(0, 0, 0, 0);

// "{%f, %f}" and "{{%f, %f},{%f, %f}}".
std::string CCPointToString(const CCPoint& point);
std::string CCSizeToString(const CCSize& size);
std::string CCRectToString(const CCRect& rect);

// A point or size text is a pair: the text between the first '{' and the
// first '}' (with no further '{' inside) split at ',' into exactly two
// non-empty pieces, each read with atof. Text outside the braces is ignored.
// A rectangle text is '{' point-pair ',' size-pair '}', found by its first
// '{' and third '}'. Null, empty or malformed texts give the zero value.
CCPoint CCPointFromString(const char* pszContent);
CCSize CCSizeFromString(const char* pszContent);
CCRect CCRectFromString(const char* pszContent);

}  // namespace kite

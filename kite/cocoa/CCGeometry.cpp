/*
 * Implements point, size and rectangle values and the brace texts for them. Every CCRect
 * constructor and assignment goes through setRect, so each rectangle built or copied here,
 * including the results of merge and getIntersectsRect, has its negative extents clamped to 0.
 * Writers build their text through Format, which measures before it prints. Readers hand bounded
 * ranges to ReadPair. CCRectFromString first cuts its text into a point range and a size range,
 * then reads each one as a pair.
 */
#include "kite/cocoa/CCGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kite {

// ---- CCPoint ------------------------------------------------------------------

CCPoint::CCPoint() : CCObject(), x(0), y(0) {}

CCPoint::CCPoint(float x, float y) : CCObject(), x(x), y(y) {}

CCPoint::CCPoint(const kmVec2& v) : CCObject(), x(v.x), y(v.y) {}

// Delegating to CCObject() rather than copying the base makes the copy a new object with its own
// id and a count of 1. Only x and y are taken from the other point.
CCPoint::CCPoint(const CCPoint& other) : CCObject(), x(other.x), y(other.y) {}

CCPoint& CCPoint::operator=(const CCPoint& other) {
    setPoint(other.x, other.y);
    return *this;
}

CCPoint::~CCPoint() = default;

void CCPoint::setPoint(float x, float y) {
    this->x = x;
    this->y = y;
}

CCPoint CCPoint::operator+(const CCPoint& right) const { return CCPoint(x + right.x, y + right.y); }

CCPoint CCPoint::operator-(const CCPoint& right) const { return CCPoint(x - right.x, y - right.y); }

CCPoint CCPoint::operator*(const CCPoint& right) const { return CCPoint(x * right.x, y * right.y); }

CCPoint CCPoint::operator/(const CCPoint& right) const { return CCPoint(x / right.x, y / right.y); }

CCPoint CCPoint::mult(float factor) const { return CCPoint(x * factor, y * factor); }

CCPoint CCPoint::div(float divisor) const {
    const float kMin = 0.000001f;
    if (std::fabs(divisor) < kMin) divisor = (divisor < 0) ? -kMin : kMin;
    return CCPoint(x / divisor, y / divisor);
}

bool CCPoint::equals(const CCPoint& target, float variance) const {
    const float dx = x - target.x;
    const float dy = y - target.y;
    return std::fabs(static_cast<double>(dx)) < variance && std::fabs(static_cast<double>(dy)) < variance;
}

bool CCPoint::CCPointEqualToPoint(const CCPoint& point1, const CCPoint& point2) {
    return point1.equals(point2, 0.000001f);
}

// The zone is ignored. The new point starts with a count of 1 and is not autoreleased, so the
// caller owns it.
CCObject* CCPoint::copyWithZone(CCZone*) { return new CCPoint(*this); }

// ---- CCSize -------------------------------------------------------------------

CCSize::CCSize() : CCObject(), width(0), height(0) {}

CCSize::CCSize(float width, float height) : CCObject(), width(width), height(height) {}

CCSize::CCSize(const CCSize& other) : CCObject(), width(other.width), height(other.height) {}

CCSize& CCSize::operator=(const CCSize& other) {
    setSize(other.width, other.height);
    return *this;
}

CCSize::~CCSize() = default;

void CCSize::setSize(float width, float height) {
    this->width = width;
    this->height = height;
}

bool CCSize::equals(const CCSize& target) const {
    return width == target.width && height == target.height;
}

bool CCSize::CCSizeEqualToSize(const CCSize& size1, const CCSize& size2) { return size1.equals(size2); }

CCObject* CCSize::copyWithZone(CCZone*) { return new CCSize(*this); }

// ---- CCRect -------------------------------------------------------------------

CCRect::CCRect() : CCObject() { setRect(0, 0, 0, 0); }

CCRect::CCRect(float x, float y, float width, float height) : CCObject() { setRect(x, y, width, height); }

// Because the copy goes through setRect, a source whose size was given a negative extent directly
// comes out with 0 there.
CCRect::CCRect(const CCRect& other) : CCObject() {
    setRect(other.origin.x, other.origin.y, other.size.width, other.size.height);
}

CCRect& CCRect::operator=(const CCRect& other) {
    setRect(other.origin.x, other.origin.y, other.size.width, other.size.height);
    return *this;
}

CCRect::~CCRect() = default;

void CCRect::setRect(float x, float y, float width, float height) {
    origin.x = x;
    origin.y = y;
    // A NaN extent is kept, because a comparison with NaN is false.
    size.width = (width < 0) ? 0 : width;
    size.height = (height < 0) ? 0 : height;
}

float CCRect::getMidX() const {
    return static_cast<float>(static_cast<double>(origin.x) + static_cast<double>(size.width) / 2.0);
}

float CCRect::getMidY() const {
    return static_cast<float>(static_cast<double>(origin.y) + static_cast<double>(size.height) / 2.0);
}

bool CCRect::equals(const CCRect& rect) const {
    return CCPoint::CCPointEqualToPoint(origin, rect.origin) && size.equals(rect.size);
}

bool CCRect::containsPoint(const CCPoint& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool CCRect::intersectsRect(const CCRect& rect) const {
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

// Example: merging (0, 0, 2, 2) with (5, 5, 1, 1) gives left 0, bottom 0, right 6 and top 6, so
// the result is (0, 0, 6, 6). A zero-size rectangle still stretches the union out to its origin.
void CCRect::merge(const CCRect& rect) {
    const float left = std::min(getMinX(), rect.getMinX());
    const float bottom = std::min(getMinY(), rect.getMinY());
    const float right = std::max(getMaxX(), rect.getMaxX());
    const float top = std::max(getMaxY(), rect.getMaxY());
    setRect(left, bottom, right - left, top - bottom);
}

// Example: (0, 0, 2, 2) against (5, 5, 1, 1) gives x = 5, y = 5 and width min(2, 6) - 5 = -3,
// which becomes 0, so the result is (5, 5, 0, 0).
CCRect CCRect::getIntersectsRect(const CCRect& rect) const {
    const float x = std::max(getMinX(), rect.getMinX());
    const float y = std::max(getMinY(), rect.getMinY());
    const float width = std::min(getMaxX(), rect.getMaxX()) - x;
    const float height = std::min(getMaxY(), rect.getMaxY()) - y;
    return CCRect(x, y, width > 0 ? width : 0, height > 0 ? height : 0);
}

bool CCRect::CCRectEqualToRect(const CCRect& rect1, const CCRect& rect2) { return rect1.equals(rect2); }

bool CCRect::CCRectContainsPoint(const CCRect& rect, const CCPoint& point) {
    return rect.containsPoint(point);
}

bool CCRect::CCRectIntersectsRect(const CCRect& rect1, const CCRect& rect2) {
    return rect1.intersectsRect(rect2);
}

CCObject* CCRect::copyWithZone(CCZone*) { return new CCRect(*this); }

// ---- texts --------------------------------------------------------------------

namespace {

std::string Format(const char* format, float a, float b) {
    // A float prints with "%f" in at most about 50 characters; ask for the
    // length anyway so no value is ever cut.
    const int length = std::snprintf(nullptr, 0, format, a, b);
    // A negative length, which snprintf reports on an encoding error, becomes an empty string
    // rather than a huge size.
    std::string text(static_cast<size_t>(std::max(length, 0)), '\0');
    // size() + 1 includes the terminator slot that std::string always keeps, so all `length`
    // characters fit. The second call prints exactly what the first one measured.
    std::snprintf(text.data(), text.size() + 1, format, a, b);
    return text;
}

// The two pieces of a pair text, or false. `text` need not end at `end`:
// nothing at or past `end` is read.
bool SplitPair(const char* text, const char* end, std::string* first, std::string* second) {
    if (!text || text == end) return false;
    const char* open = std::find(text, end, '{');
    const char* close = std::find(text, end, '}');
    // A '}' that comes before the first '{', or a missing brace, rejects the text.
    if (open == end || close == end || open > close) return false;
    const std::string inner(open + 1, close);
    // A nested brace is refused here, so a rectangle text given to a point reader yields the zero
    // point. For example, "{{1, 2},{3, 4}}" has the inner part "{1, 2", which contains a '{'.
    if (inner.empty() || inner.find('{') != std::string::npos) return false;

    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        // On the last piece comma is npos, and comma - start wraps to a huge count, so substr
        // takes the rest of the string.
        pieces.push_back(inner.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Example: "{1, 2, 3}" splits into three pieces and "{1,}" has an empty second piece, so both
    // fail. Leading spaces such as " 2" are left for atof to skip.
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) return false;
    *first = pieces[0];
    *second = pieces[1];
    return true;
}

// A piece that atof cannot read becomes 0 and still counts as success, so "{a, b}" reads as (0,
// 0).
bool ReadPair(const char* text, const char* end, float* a, float* b) {
    std::string first, second;
    if (!SplitPair(text, end, &first, &second)) return false;
    *a = static_cast<float>(std::atof(first.c_str()));
    *b = static_cast<float>(std::atof(second.c_str()));
    return true;
}

}  // namespace

// Each coordinate prints with six decimals. For example, point (1, 2) becomes "{1.000000,
// 2.000000}".
std::string CCPointToString(const CCPoint& point) { return Format("{%f, %f}", point.x, point.y); }

std::string CCSizeToString(const CCSize& size) { return Format("{%f, %f}", size.width, size.height); }

// The two pairs are joined by a bare ',' with no space after it.
std::string CCRectToString(const CCRect& rect) {
    return "{" + Format("{%f, %f}", rect.origin.x, rect.origin.y) + "," +
           Format("{%f, %f}", rect.size.width, rect.size.height) + "}";
}

CCPoint CCPointFromString(const char* pszContent) {
    float x = 0, y = 0;
    if (!pszContent || !ReadPair(pszContent, pszContent + std::strlen(pszContent), &x, &y)) return CCPoint(0, 0);
    return CCPoint(x, y);
}

CCSize CCSizeFromString(const char* pszContent) {
    float width = 0, height = 0;
    if (!pszContent || !ReadPair(pszContent, pszContent + std::strlen(pszContent), &width, &height)) {
        return CCSize(0, 0);
    }
    return CCSize(width, height);
}

CCRect CCRectFromString(const char* pszContent) {
    if (!pszContent) return CCRect(0, 0, 0, 0);
    const std::string text(pszContent);

    // The rectangle runs from the first '{' to the third '}'.
    const size_t open = text.find('{');
    size_t close = text.find('}');
    // Fewer than three '}' leave close at npos, and the rectangle text is rejected.
    for (int i = 0; i < 2 && close != std::string::npos; ++i) close = text.find('}', close + 1);
    if (open == std::string::npos || close == std::string::npos || open > close) return CCRect(0, 0, 0, 0);
    // Example: "{{1, 2},{3, 4}}" gives the content "{1, 2},{3, 4}" once its outer braces are
    // stripped.
    const std::string content = text.substr(open + 1, close - open - 1);

    // The point pair ends at the first '}'; the size pair follows its comma.
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return CCRect(0, 0, 0, 0);
    // The search starts at the point pair's '}', so the comma inside the point pair is skipped and
    // the comma between the two pairs is found.
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return CCRect(0, 0, 0, 0);

    const char* base = content.c_str();
    float x, y, width, height;
    // The first range ends at that comma, so the point reader never sees the size pair's braces.
    // The second range starts just past the comma.
    if (!ReadPair(base, base + comma, &x, &y) || !ReadPair(base + comma + 1, base + content.size(), &width, &height)) {
        return CCRect(0, 0, 0, 0);
    }
    // A negative width or height read from the text is stored as 0 by the constructor's setRect.
    return CCRect(x, y, width, height);
}

}  // namespace kite

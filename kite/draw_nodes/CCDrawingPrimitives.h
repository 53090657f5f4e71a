// Immediate drawing of points, lines, rectangles, polygons, circles, Bezier
// curves and splines, one GL draw call each, in the caller's current
// model-view-projection (call them from inside a node's draw).
//
// Module state, kept for the process: the "ShaderPosition_uColor" program
// and its "u_color" and "u_pointSize" locations (fetched on the first draw,
// fetched again after ccDrawInit), the current colour and the point size.
// ccDrawSolidPoly and ccDrawSolidRect send their own colour and leave the
// current one alone. Lines have no width: GL's line width applies.
//
// Counts come from scripts unchecked, so a segment count of 0 or above
// kMaxDrawSegments, a point count of 0, a null point list and a null or
// empty point array are reported (one error line) and draw nothing.
//
// Main thread only (the GL context's thread); no lock.
#pragma once

#include <GLES2/gl2.h>

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCPointArray;

// Beyond this a circle or curve would be finer than any screen shows; the
// cap keeps the vertex count of a script's number far from wrapping.
constexpr unsigned int kMaxDrawSegments = 65536;

void ccDrawInit();

void ccDrawPoint(const CCPoint& point);
void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints);
void ccDrawLine(const CCPoint& origin, const CCPoint& destination);
void ccDrawRect(CCPoint origin, CCPoint destination);
void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);
void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon);
void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color);
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY);
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments);
void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments);
void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments);
void ccDrawCatmullRom(CCPointArray* points, unsigned int segments);

void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
// In points: multiplied by the director's content scale factor now.
void ccPointSize(GLfloat pointSize);

}  // namespace kite

// The whole maths kit but its matrix stack (GL/matrix.h).
#pragma once

#include "kite/kazmath/aabb.h"
#include "kite/kazmath/mat4.h"
#include "kite/kazmath/quaternion.h"
#include "kite/kazmath/utility.h"
#include "kite/kazmath/vec2.h"
#include "kite/kazmath/vec3.h"
#include "kite/kazmath/vec4.h"

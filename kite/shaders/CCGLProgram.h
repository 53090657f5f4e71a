// CCGLProgram: one shader program. Nodes hold theirs (retained) and draw
// through it; compiling, linking and the uniform cache grow here with the
// shader layer.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCGLProgram : public CCObject {
public:
    CCGLProgram() {}
    ~CCGLProgram() override {}
};

}  // namespace kite

// The stand-ins' call record now sits with the foundation, so that core's
// least classes can note into it; tests may include it from here.
#pragma once

#include "kite/support/StandInRecord.h"

#include "kite/platform/linux/CustomUITextField.h"

namespace kite {

const char* const CustomUITextField::kClassName = "CustomUITextField";

}  // namespace kite

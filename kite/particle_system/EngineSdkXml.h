// The XML document model of effect scripts under the name the effect classes
// use for it. Debian's TinyXML declares its classes in the global namespace
// (built with TIXML_USE_STL); the effect system names them
// engine_sdk::TiXmlElement and so on, so this one header brings them in.
// Effect headers that only pass elements around include it instead of
// <tinyxml.h> directly.
#pragma once

#include <tinyxml.h>

namespace engine_sdk {
using ::TiXmlAttribute;
using ::TiXmlDocument;
using ::TiXmlElement;
using ::TiXmlNode;
using ::TiXmlPrinter;
using ::TiXmlText;
}  // namespace engine_sdk

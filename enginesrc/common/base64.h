// Base64 text (RFC 4648 standard alphabet, filled up with "=" to groups of
// four) for the engine library.
#pragma once

#include <string>

namespace engine_sdk {

std::string base64_encode(unsigned char const* bytes, unsigned int length);
// Decodes characters while they belong to the alphabet and stops at the
// first "=" or any other character. A final group of 2 or 3 characters
// gives 1 or 2 bytes; a lone final character gives nothing.
std::string base64_decode(std::string const& text);

}  // namespace engine_sdk

// Percent coding for the HTTP client: HttpUrlEncode encodes every key and
// value a GET appends to its URL (on the transfer thread), and both functions
// are offered to scripts through HttpManager (on the main thread).
//
// A space becomes "+", ASCII letters and digits stay, every other byte
// (0x80 and above, "-", ".", "_", "~" included) becomes "%XX" in upper case.
// This differs from the socket requester's encoder, which keeps a set of
// punctuation; the two are not interchangeable.
//
// Each function returns its result in a buffer of its own per thread, valid
// until the same thread calls the same function again. A result holds at
// most 1,048,575 characters: longer results are cut (an escape is never cut
// in half).
#pragma once

namespace kite {
namespace extension {

// Characters of a result, its terminator excluded.
constexpr int kHttpUrlCodingMaxLength = 1048575;

// "" for null.
const char* HttpUrlEncode(const char* text);
// "%XX" becomes its byte ("%" followed by fewer than two characters ends the
// text), "+" a space. A decoded zero byte ends the text there. "" for null.
const char* HttpUrlDecode(const char* text);
// The value of one hexadecimal digit; 0 for any other character.
char ConvertChar(char c);

// The socket requester's encoder (kite::UrlEncode), offered here as well.
const char* UrlEncode(const char* src, char* dst, int size, const char* keep, int* outLen = nullptr);

}  // namespace extension
}  // namespace kite

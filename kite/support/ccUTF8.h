// Counting, cutting and converting text between UTF-8 and 16-bit units.
//
// Text is handled as 16-bit code units, so only the Basic Multilingual Plane
// is represented: a character above U+FFFF keeps its low 16 bits. Malformed
// UTF-8 decodes to 0xFFFF. Walks over a zero-terminated text never step past
// its terminator, whatever the lead bytes claim, so script and server text
// that ends in a cut sequence is read safely. Stateless; any thread.
#pragma once

#include <string>
#include <vector>

namespace kite {

// Bytes occupied by the character that starts with each possible byte;
// continuation bytes and 0xFE/0xFF count as one.
extern const unsigned char utf8_skip_data[256];
extern const unsigned char* const g_utf8_skip;

int cc_wcslen(const unsigned short* str);

// Index of the last unit that is not c, or -1.
int cc_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c);

bool isspace_unicode(unsigned short ch);

// Removes the white-space run at the end (never at the start).
void cc_utf8_trim_ws(std::vector<unsigned short>* str);

// Number of characters. With a negative limit, up to the terminator. With a
// positive limit, characters that end within max bytes; a character cut by
// the limit is not counted, and a walk that stops at the terminator before
// the limit counts one character less than that (callers pass the text's
// byte length). A sequence cut by the terminator counts as one character.
long cc_utf8_strlen(const char* p, int max);

// The first characters of the text, at most maxChar of them, taking every
// character that starts below maxByte whole. Ends early at a zero byte.
std::string get_sub_utf_str(const char* src, int maxByte, int maxChar);

// A new zero-terminated array of units (free with delete[]); malformed
// characters become 0xFFFF.
unsigned short* cc_utf8_to_utf16(const char* str);

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str);

// Writes the 1 to 3 bytes of one unit to outbuf (when not null), without a
// terminator; returns the byte count.
int cc_unichar_to_utf8(unsigned short c, char* outbuf);

// A new zero-terminated UTF-8 string (free with delete[]) of at most len
// units (negative: up to the terminator), or null with a level-1 log line
// on a broken surrogate pair. items_read gets the units consumed (up to the
// error on failure); items_written the bytes without the terminator. With
// items_read given, a high surrogate cut by the end is left unread instead
// of failing, so a caller can convert in pieces.
char* cc_utf16_to_utf8(const unsigned short* str, long len, long* items_read, long* items_written);

}  // namespace kite

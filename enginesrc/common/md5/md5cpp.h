// MD5 digests (RFC 1321, computed by libmd) of a memory block, of a stretch
// of a file and of a stream, and the 32-digit upper-case hexadecimal text of
// a digest. A digest is 16 bytes. Stateless; reports by return value.
#pragma once

#include <istream>
#include <ostream>
#include <string>

// Digest of `length` bytes; returns `length`. A length of 0 leaves the digest
// all zero and returns 0 (callers treat 0 as "nothing digested").
unsigned int MD5_buffer(unsigned char digest[16], const void* data, unsigned int length);

// Digest of at most `length` bytes from `offset` of an open file, read in
// chunks of 1024 bytes. A file that ends early (or a read error) ends the
// digest there; the result says how many bytes went in. The digest is zeroed
// first and stays zero when nothing could be positioned.
unsigned long long MD5_file64(unsigned char digest[16], int fd, unsigned long long offset,
                              unsigned long long length);
// The same on a file opened by path; a file that cannot be opened gives 0
// and leaves the digest as it was.
unsigned long long MD5_file64(unsigned char digest[16], const char* path, unsigned long long offset,
                              unsigned long long length);
// The same on a stream, whose error state is cleared afterwards.
unsigned long long MD5_stream(unsigned char digest[16], std::istream& stream, unsigned long long offset,
                              unsigned long long length);

// 32 upper-case digits, high nibble first, in byte order.
void MD52String(const unsigned char digest[16], std::string& text);
// Reads exactly 32 hexadecimal digits of either case. Any other text (longer,
// shorter, or with a character that is not a digit) leaves the digest as it
// was and returns false.
bool String2MD5(unsigned char digest[16], const std::string& text);
// 0-15 for "0"-"9", "a"-"f", "A"-"F"; -1 for any other character.
int hex_char_value(char c);

// A digest for stream output and input.
struct MD5Digest {
    unsigned char bytes[16];
};
// Writes the 32 upper-case digits and leaves the stream in upper-case mode.
std::ostream& operator<<(std::ostream& os, const MD5Digest& digest);
// Reads one blank-delimited word, cut or padded with NUL characters to 32,
// as String2MD5 does; a word that is not a digest sets the fail bit and
// leaves the digest as it was.
std::istream& operator>>(std::istream& is, MD5Digest& digest);

// Bytes to upper-case hexadecimal text and back.
#pragma once

// Writes two digits ("0123456789ABCDEF") per input byte, high nibble first:
// `out` must hold 2 * length characters. No terminating zero is added.
void BinToHex(const char* in, int length, char* out);

// Writes one byte per pair of the `length` input characters: the first
// character's value times 16 plus the second's. Only "0"-"9" and "A"-"F"
// carry a value; anything else, lower-case digits included, counts as 0 and
// makes the result false, as does an odd length (the last character is then
// left over). `out` must hold length / 2 bytes.
bool HexToBin(const char* in, int length, char* out);

// XML property lists read into engine containers, standing in for the
// platform's reader beside CCFileUtils.
//
//   <dict>          -> CCDictionary (string keys)
//   <array>         -> CCArray, in file order
//   <string>        -> CCString
//   <integer>       -> CCString "%lld"
//   <real>          -> CCString, the shortest text that reads back
//   <true/>/<false/>-> CCString "1" / "0"
//   <data>, <date>  -> left out
//
// The name is resolved with fullPathFromRelativePath and read with
// getFileData. Parsing never touches the network, loads no DTD and
// substitutes no entities: an entity reference reads as nothing. The result
// is new (count 1, not autoreleased, owned by the caller) and never null; a
// file that cannot be read, is malformed, is a binary list ("bplist00") or
// holds another kind at the top gives an empty container and a level-1 line
// naming the file.
//
// "ThreadSafe" only says the result is not autoreleased: path resolution
// and every libxml2 parse belong to the main thread.
#pragma once

namespace kite {

class CCArray;
class CCDictionary;

CCDictionary* ccFileUtils_dictionaryWithContentsOfFileThreadSafe(const char* pFileName);
CCArray* ccFileUtils_arrayWithContentsOfFileThreadSafe(const char* pFileName);

}  // namespace kite

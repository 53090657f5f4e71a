// A small C interface over a JSON parser, for the update flow's server
// answers. A parsed document is a tree of nodes; a node's children keep the
// order they have in the text (members of an object in document order).
//
//   JSONNODE* root = json_parse(text);          // null for text that is not JSON
//   for (JSONNODE_ITERATOR it = json_begin(root); it != json_end(root); ++it) {
//       json_char* name = json_name(*it);
//       ... json_type(*it), json_as_int(*it), json_as_string(*it) ...
//       json_free(name);
//   }
//   json_delete(root);
//
// Texts handed out (json_name, json_as_string) are the caller's, freed with
// json_free. Every call accepts a null node and answers an empty value.
#pragma once

#include <cstdint>

struct JSONNODE;
typedef JSONNODE** JSONNODE_ITERATOR;
typedef char json_char;
typedef int64_t json_int_t;

enum {
    JSON_NULL = 0,
    JSON_STRING = 1,
    JSON_NUMBER = 2,
    JSON_BOOL = 3,
    JSON_ARRAY = 4,
    JSON_NODE = 5,
};

// Null when the text is null, empty or not a JSON document.
JSONNODE* json_parse(const json_char* text);
void json_delete(JSONNODE* node);
JSONNODE_ITERATOR json_begin(JSONNODE* node);
JSONNODE_ITERATOR json_end(JSONNODE* node);
char json_type(const JSONNODE* node);
json_char* json_name(const JSONNODE* node);
// A number (truncated toward zero, clamped to the 64-bit range), a bool as
// 0 or 1, a text that reads wholly as a decimal integer; 0 otherwise.
json_int_t json_as_int(const JSONNODE* node);
// A text as is, a number as its JSON text, a bool as "true"/"false"; "" else.
json_char* json_as_string(const JSONNODE* node);
void json_free(void* text);

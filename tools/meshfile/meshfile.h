// Mesh and skeleton chunk files from a text spec: the writer behind
// `kite_fx mesh build` and `kite_fx skeleton build`, linked by the tests that
// build small or damaged files of their own. It lays out every byte itself
// (little-endian, unpadded) and never uses the engine's readers.
//
// One directive a line, "#" starts a comment. Mesh:
//   header TEXT                        file header (default "[MeshSerializer_v1.41]")
//   link NAME                          skeleton link chunk
//   submesh                            a submesh (material "m", flags 0)
//   indices I,J,...                    its indices
//   element SOURCE TYPE SEMANTIC OFFSET INDEX   a vertex element
//   buffer BIND SIZE                   a vertex buffer of SIZE bytes a vertex
//   v F F F ... | rgba:RRGGBBAA        one vertex: floats and colour bytes,
//                                      padded with zeros or cut to SIZE
//   weight V BONE W                    a bone assignment
// Skeleton:
//   header TEXT                        file header (default "[Serializer_v1.10]")
//   bone H px py pz qx qy qz qw sx sy sz
//   animation NAME LENGTH
//   track H
//   key T qx qy qz qw tx ty tz sx sy sz
// Damage, both kinds:
//   chunk ID LEN                       a bare chunk header (id in hex), here
//   stray N                            N bytes of 0xEE, here
//   count N                            the next count written is N (mesh:
//                                      index or vertex count)
// Damage before any other directive takes the place of the default header.
// Chunk lengths are worked out as chunks close; a vertex count is that of
// its geometry's first buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace meshfile {

// False with a message naming the line on a bad directive.
bool BuildMesh(const std::string& spec, std::vector<uint8_t>& out, std::string& error);
bool BuildSkeleton(const std::string& spec, std::vector<uint8_t>& out, std::string& error);

}  // namespace meshfile

// mapfile: writes world map files from a readable spec. It is the writer
// behind `kite_map write`, and tests and fuzz targets link it to build maps,
// whole or damaged on purpose. It lays the bytes out itself, field by field,
// and never goes through the engine reader's structures, so a fault in the
// reader cannot hide in a writer that shares it.
//
// A spec is one directive a line; a line whose first non-blank character is
// '#' is a comment. Numbers are decimal (0x hexadecimal where a byte or a
// magic is meant).
//
//   scene name=N tile=T width=W height=H [spare=A,B,C]
//   minimap width=W height=H path=P
//   background name=N values=I,I,F,I,I,I,I
//   brushes A,B,...                 the brush list, as written
//   grid X Y layers=A,B,C,D flags=F
//   grids all layers=A,B,C,D flags=F   one per slice, rows from the bottom
//   tile kind=K path=P layer=L box=L,T,R,B [centre=X,Y] [rot=R] [scale=X,Y]
//        [show=S]                   (centre defaults to the box's, scale to 1,1)
//   particle ...                    the same keys
//   water name=N effect=F cells=TEXT speed=F
//   zone [cell=C] fill=V            a zone grid of C-pixel cells (32 by
//                                   default) over the scene, all V
//   zrow TEXT                       the next row from the top: '.' 0, '#' 1,
//                                   a hex digit its value; the writer flips
//                                   the picture into the file's y-up rows
//   zset X,Y V                      one cell, y upwards
//   include FILE                    the directives of FILE (beside the spec)
//   picture PATH WxH KIND           a picture beside the map, PATH relative
//                                   to the map's folder (no "..", not
//                                   absolute), sides 1 to 4096; KIND is one
//                                   of (colours RRGGBBAA in hex):
//                                     fill=C          every pixel C
//                                     hgrad=C1,C2     C1 at the left column
//                                                     to C2 at the right
//                                     vgrad=C1,C2     C1 at the top row to
//                                                     C2 at the bottom
//                                     quad=C1,C2,C3,C4  the quarters top-left,
//                                                     top-right, bottom-left,
//                                                     bottom-right
//                                   Gradient channels are rounded linear
//                                   steps, exact at both ends. The writer
//                                   lays the pixels out; kite_map encodes
//                                   them (tools/kite_map.cpp).
//
// Damage:
//   magic HEX, version N            the header's words
//   stated +N / -N                  the stated body size off by N
//   cut N                           the file's last N bytes dropped
//   trailing N                      N bytes after the zlib stream
//   counts [tiles=N] [particles=N] [waters=N] [grids=N] [zonebytes=N]
//                                   written in place of the true counts
//
// Size: a grid, tile or particle line may end in repeat=N, the record then
// written N times over (the counts count every copy). A body of millions of
// records is deflated a piece at a time: the piece of copies is compressed
// once and its output repeated, so a 256 MiB body costs milliseconds.
//   strlen +N / -N                  the length field of the next string
//                                   (the first string of the next directive
//                                   that writes one) off by N
//
// Records are written in file order whatever the order of the directives;
// records of one kind keep their order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mapfile {

// A picture directive's pixels: straight RGBA, rows from the top.
struct Picture {
    std::string path;  // relative to the map's folder
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

struct Output {
    std::string file;  // header and zlib stream, damage applied
    // The inflated body, counts and lengths as written; empty when it is
    // above 64 MiB (records repeated millions of times): only the file then.
    std::string body;
    uint64_t bodySize = 0;  // its size, made or not
    std::vector<Picture> pictures;  // in spec order
};

// Builds the map of a spec text; `folder` is where include names are found.
// False with `error` naming the line when the spec is wrong.
bool Build(const std::string& spec, const std::string& folder, Output& out, std::string& error);
bool BuildFile(const std::string& specPath, Output& out, std::string& error);

// The header and stream of a body as the engine writes them (no damage).
std::string Wrap(const std::string& body);

}  // namespace mapfile

// The pieces of the voice clip codec: frame readers, sizes, the WAV header,
// the CAF walk and the big-endian readers. Only the codec and its tests use
// them.
//
// One AMR frame: a header byte, then the mode's speech bits packed into bytes.
//
//    bit  7   6 5 4 3   2   1 0
//        [0 | mode    | Q | 0 0]   mode 0..7 speech, 8 comfort noise,
//                                   9..14 other systems, 15 no data
#pragma once

#include <cstddef>
#include <cstdint>

#include "kite/platform/linux/SoundRecord/AmrFileCodec.h"

namespace kite {

constexpr size_t kAmrMagicSize = 6;          // "#!AMR\n"
constexpr int kPcmFrameSamples = 160;        // 20 ms at 8 kHz
constexpr int kMaxAmrFrameSize = 32;         // mode 7, header included
constexpr size_t kWaveHeaderSize = 48;

// Reads one speech frame of 160 samples from `pcm`, which must hold
// nChannels * nBitsPerSample / 8 * 160 bytes; answers that count, or 0 for a
// layout other than 1 or 2 channels of 8 or 16 bits.
size_t ReadPCMFrameData(short speech[kPcmFrameSamples], const unsigned char* pcm, int nChannels,
                        int nBitsPerSample);

// The offset of the audio data of a CAF recording ("caff", then exactly the
// chunks "desc", "free" and "data"), just past the data chunk's header, so
// the chunk's four-byte edit count comes first. 0 when the bytes are not laid
// out so, a size is 0, or a chunk runs past the data.
size_t SkipCaffHead(const unsigned char* data, size_t length);

// The first frame of a clip at `position`: its header byte goes to *header
// and its size to *frameSize. Taken (copied to `frame`, size answered) only
// when a byte follows the header, the size is above 1 and the frame lies
// wholly within the data; else 0.
size_t ReadAMRFrameFirstData(const unsigned char* data, size_t position, size_t length,
                             unsigned char frame[kMaxAmrFrameSize], int* frameSize, unsigned char* header);

// The next frame from `position` on: bytes are skipped up to the next one
// equal to `header`, and the frame of `frameSize` bytes starting there is
// copied when it lies within the data. Answers the bytes used, skipped ones
// included, or 0 when no whole frame is left.
size_t ReadAMRFrameData(const unsigned char* data, size_t position, size_t length,
                        unsigned char frame[kMaxAmrFrameSize], int frameSize, unsigned char header);

// The size in bytes, header included, of a frame with this header byte:
// 13, 14, 16, 18, 20, 21, 27, 32 for modes 0..7, 6 for comfort noise, 1 for
// no data, and 0 for the modes 9..14, which have no size here.
int caclAMRFrameSize(unsigned char header);

// Appends the 48-byte header of a WAV file of `frames` speech frames.
void WriteWAVEHeader(AudioBytes& out, uint32_t frames);

// Big-endian numbers at `p`.
uint16_t readUInt16(const unsigned char* p);
uint32_t readUint32(const unsigned char* p);
int64_t readSint64(const unsigned char* p);

}  // namespace kite

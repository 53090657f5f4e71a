// Voice clips in the AMR-NB storage format: the magic "#!AMR\n" followed by
// speech frames, one per 20 ms. This module turns a recording (a CAF file of
// 8 kHz mono 16-bit PCM, or bare PCM) into a clip coded at 12.2 kbit/s, and a
// clip (bare, or wrapped in the 3GP container other devices send) back into a
// WAV file that the voice player accepts.
//
// The speech coding is opencore-amr's AMR-NB encoder and decoder; this module
// does the framing, the containers and the PCM and WAV layout. Everything
// works on buffers in memory and keeps no state between calls, so any thread
// may use it. Bad input never reads outside the buffer: it gives nothing, or
// fewer frames.
//
// Depends on: opencore-amrnb, the engine log.
#pragma once

#include <cstddef>
#include <vector>

namespace kite {

using AudioBytes = std::vector<unsigned char>;

// A recording to a clip. A CAF recording is taken from its audio data on;
// anything else is taken whole as PCM. Empty for no bytes, or when the CAF
// holds no audio data. Only 16-bit mono is recorded here; 16-bit stereo and
// 8-bit mono or stereo are accepted too.
AudioBytes EncodeWAVEToAMR(const AudioBytes& data, int nChannels, int nBitsPerSample);

// PCM to a clip: "#!AMR\n" and one 32-byte frame per 160 samples; a trailing
// part frame is dropped. Empty (and logged) for a sample layout other than
// 1 or 2 channels of 8 or 16 bits.
AudioBytes EncodePCMToAMR(const unsigned char* pcm, size_t length, int nChannels, int nBitsPerSample);

// A clip, or a 3GP-wrapped clip, to a WAV file of 8 kHz mono 16-bit PCM with
// a 48-byte header. Empty for no bytes or for bytes that are no clip; a clip
// whose first frame is incomplete or of an unknown kind comes back unchanged
// (after unwrapping), which the player refuses.
AudioBytes DecodeAMRToWAVE(const AudioBytes& data);

// The clip inside a 3GP container ("ftyp" box, then the box of raw frames),
// or the input unchanged when it is not such a container or a box does not
// fit in the data.
AudioBytes unwrapAndroid3GP(const AudioBytes& data);

}  // namespace kite

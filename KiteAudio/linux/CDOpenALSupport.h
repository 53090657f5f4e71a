// Finding sound files in the bundle and decoding them to PCM for OpenAL.
//
// A path starting with "/" is used as it is; any other path is looked for in
// the bundle folder (set by the host; until then relative paths pass through
// unchanged). Decoding picks a reader by extension: ".wav" (any case) and
// files without an extension go to our RIFF/WAVE reader, which takes only
// little-endian linear PCM of 8 or 16 bits and at most 2 channels, as stored;
// everything else goes through libsndfile, converted to 16-bit native samples
// at the file's own rate (WAV, AIFF, CAF, FLAC, Ogg Vorbis, Opus, MP3).
// Both readers keep no state and may run on any thread.
#pragma once

#include <AL/al.h>

#include <string>

class CDUtilities {
public:
    // The folder that holds the application's resources ("" = none yet).
    static void setBundlePath(const std::string& folder);
    static std::string bundlePath();
    // The bundle's copy of a relative path when it exists, else the path as given.
    static std::string fullPathFromRelativePath(const std::string& relPath);
};

// Each returns PCM bytes allocated with malloc (the caller frees them) and
// fills size, format and rate, or returns nullptr and leaves them alone.
void* CDGetOpenALAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                           ALsizei* outSampleRate);
void* CDloadWaveAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate);
void* CDloadCafAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                         ALsizei* outSampleRate);

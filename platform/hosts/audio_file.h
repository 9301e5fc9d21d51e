#pragma once
// Sound into a file; the format follows the extension (.wav, .flac, .ogg).
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

class AudioFile {
public:
    AudioFile() = default;
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // Empty on success, else what went wrong.
    std::string open(const std::string& path, uint32_t rate);
    void write(const int16_t* lr, size_t frames);
    void close();
    uint64_t frames() const { return frames_; }

private:
    void* sf_ = nullptr;
    uint64_t frames_ = 0;
};

// True when the extension names a format AudioFile can write.
bool audio_format_known(const std::string& path);

} // namespace pc

#pragma once
// The host with no one watching: keys come at set machine times, sound goes into a file (or nowhere).
#include "platform/hosts/audio_file.h"
#include "platform/hosts/timed_keys.h"
#include "platform/machine.h"

#include <string>
#include <vector>

namespace pc {

class HeadlessHost : public Host {
public:
    // Empty on success, else what went wrong.
    std::string open_audio(const std::string& path, uint32_t rate) { return audio_.open(path, rate); }
    void add_keys(const std::vector<TimedKey>& keys);

    void poll(Machine& m) override;
    void audio(const int16_t* lr, size_t frames) override { audio_.write(lr, frames); }
    // Renders what is left and closes the sound file.
    void finish(Machine& m);
    uint64_t frames_written() const { return audio_.frames(); }
    // Why the sound file could not be written whole, or empty.
    const std::string& audio_failure() const { return audio_.failure(); }

private:
    AudioFile audio_;
    std::vector<TimedKey> keys_;
    size_t next_key_ = 0;
};

} // namespace pc

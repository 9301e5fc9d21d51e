#include "platform/hosts/audio_file.h"

#include <sndfile.h>
#include <strings.h>

namespace pc {
namespace {

int format_for(const std::string& path) {
    size_t dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (strcasecmp(ext.c_str(), "wav") == 0) return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (strcasecmp(ext.c_str(), "flac") == 0) return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (strcasecmp(ext.c_str(), "ogg") == 0) return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    return 0;
}

} // namespace

bool audio_format_known(const std::string& path) { return format_for(path) != 0; }

AudioFile::~AudioFile() { close(); }

std::string AudioFile::open(const std::string& path, uint32_t rate) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 2;
    info.format = format_for(path);
    if (!info.format) return "unknown sound file type (use .wav, .flac or .ogg): " + path;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf) return std::string(sf_strerror(nullptr)) + ": " + path;
    sf_ = sf;
    return "";
}

void AudioFile::write(const int16_t* lr, size_t frames) {
    if (!sf_) return;
    sf_writef_short(static_cast<SNDFILE*>(sf_), lr, static_cast<sf_count_t>(frames));
    frames_ += frames;
}

void AudioFile::close() {
    if (sf_) sf_close(static_cast<SNDFILE*>(sf_));
    sf_ = nullptr;
}

} // namespace pc

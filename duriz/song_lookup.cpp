#include "duriz/song_lookup.h"

#include "platform/files.h"

#include <filesystem>

namespace duriz {

std::string song_to_open(const std::string& argument, const std::vector<std::string>& folders) {
    if (argument.find('/') != std::string::npos || pc::find_file(argument + ".kpl").error == 0) return argument;
    for (const std::string& d : folders) {
        if (d.empty()) continue;
        std::string in = d + (d.back() == '/' ? "" : "/") + argument;
        if (pc::find_file(in + ".kpl").error == 0) return in;
    }
    return argument;
}

std::string installed_songs_folder(const std::string& program_dir) {
    return (std::filesystem::path(program_dir) / ".." / "share" / "duriz" / "songs").lexically_normal().string() + "/";
}

std::string find_song(const std::string& argument, const std::string& program_dir) {
    return song_to_open(argument, {installed_songs_folder(program_dir)});
}

} // namespace duriz

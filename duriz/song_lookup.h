#pragma once
// Where the song named on the command line is found: as given, or, for a bare name that is not
// there, in the songs folder installed with the player.
#include <string>
#include <vector>

namespace duriz {

// The name to hand to the player (".kpl" not yet appended): the argument itself when argument +
// ".kpl" is found as given (DOS case rules) or when the argument names a folder; else the first of
// folders that holds the song, as folder + argument; else the argument, so that the failure is the
// one the name given brings.
std::string song_to_open(const std::string& argument, const std::vector<std::string>& folders);

// The songs folder of an installed kit, for a program in program_dir: program_dir/../share/duriz/songs/.
std::string installed_songs_folder(const std::string& program_dir);

// The song for the player in program_dir: as given, else from its installed songs folder.
std::string find_song(const std::string& argument, const std::string& program_dir);

} // namespace duriz

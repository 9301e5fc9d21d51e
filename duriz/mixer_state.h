#pragma once
// The card's master volume outlasts the player: a live run leaves it in a small state file, and the
// next run starts from it, as a real card would keep its mixer setting between programs.
#include <optional>
#include <string>

namespace duriz {

// $XDG_STATE_HOME/duriz/mixer, else ~/.local/state/duriz/mixer; empty when neither can be formed.
std::string mixer_state_path();
// The volume the file holds (0..255), or nothing when it is missing or holds no such number.
std::optional<int> load_mixer_volume(const std::string& path);
// Writes the volume, making the directories as needed; false when it cannot.
bool save_mixer_volume(const std::string& path, int volume);

} // namespace duriz

#pragma once
// The card's master volume outlasts the player: a live run leaves it in a small state file, and the
// next run starts from it, as a real card would keep its mixer setting between programs.
#include <optional>
#include <string>

namespace duriz {

// $XDG_STATE_HOME/duriz/mixer, else $HOME/.local/state/duriz/mixer; only absolute bases count, and
// empty when neither gives one (the state is then not kept).
std::string mixer_state_path();
// The volume the file holds: a whole number 0..255 with an optional newline and nothing else.
// Anything else, or no file, gives nothing.
std::optional<int> load_mixer_volume(const std::string& path);
// Writes the volume (a new file renamed over the old one, so a reader sees either whole), making the
// directories as needed. Empty on success, else what went wrong.
std::string save_mixer_volume(const std::string& path, int volume);

} // namespace duriz

#pragma once

#include <optional>
#include <string>

namespace tenvik::portal {

// The portal's restore token, kept between runs so that a desktop whose
// portal lets a remote-desktop session persist asks for consent only once.
// It lets the program drive the desktop without asking, so it is the user's
// own: in the user's data folder ($XDG_DATA_HOME, else ~/.local/share) as
// tenvik/portal-restore-token, the folder and the file open to the user only.

// The file's path. Throws when neither XDG_DATA_HOME nor HOME is set.
std::string restore_token_path();

// The kept token; nullopt when none is kept. Throws with a clear text when
// the file is there but cannot be read.
std::optional<std::string> read_restore_token();

// Keeps the token in place of the one before. Throws with a clear text.
void keep_restore_token(const std::string& token);

}  // namespace tenvik::portal

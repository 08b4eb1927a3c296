/*
 * Starts a headless sway on a private session bus, finds the sockets it made, exports them and
 * arranges one or two outputs through swaymsg. The order is fixed: swaymsg needs SWAYSOCK, which
 * is known only once sway is up. When run as root, sway is started as an unprivileged user, after
 * the folders it needs have been opened to that user.
 */
#include "support/sway_session.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "support/child_process.h"
#include "support/logged_process.h"
#include "support/wait_until.h"
#include "support/wayland_input_window.h"

namespace tenvik::testing {

namespace fs = std::filesystem;

namespace {

// The user sway runs as when the tests run as root: nobody.
constexpr int kUnprivilegedId = 65534;

// For example "output HEADLESS-1 mode 1920x1080 scale 1.5 position 1280 0". The stream writes the
// scale as 1.5, where std::to_string would give 1.500000.
std::string output_command(const std::string& output, int width, int height, double scale, int x) {
    std::ostringstream command;
    command << "output " << output << " mode " << width << "x" << height << " scale " << scale << " position " << x
            << " 0";
    return command.str();
}

}  // namespace

SwaySession::SwaySession(int width, int height, double scale, std::optional<Size> output_on_the_left)
    : width_(width), height_(height), scale_(scale), left_(output_on_the_left) {
    const std::pair<const char*, std::optional<std::string>> variables[] = {
        {"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "sway"}, {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt}, {"SWAYSOCK", std::nullopt},
        // GTK's accessibility bridge would look for a bus this session does not have.
        {"NO_AT_BRIDGE", "1"},
    };
    for (const auto& [name, value] : variables) environment_.push_back(std::make_unique<EnvironmentOverride>(name, value));
    // Outside the try block, as start_sway stops the process itself when its sockets do not
    // appear.
    start_sway();
    try {
        // Outputs are named in the order the headless backend made them.
        if (left_) {
            // The left output has scale 1, so its logical width is its width in pixels and the
            // main output can start exactly there.
            swaymsg({output_command("HEADLESS-2", left_->width, left_->height, 1, 0)});
            swaymsg({output_command("HEADLESS-1", width_, height_, scale_, left_->width)});
        } else {
            swaymsg({output_command("HEADLESS-1", width_, height_, scale_, 0)});
        }
    } catch (...) {
        // The destructor is not run after a throw from here, so sway would otherwise live on.
        stop_process(sway_);
        throw;
    }
}

SwaySession::~SwaySession() { stop_process(sway_); }

void SwaySession::start_sway() {
    const TemporaryDirectory& directory = bus_.directory();
    std::string runtime = directory.file("runtime");
    // Without borders a lone tiled window fills its output, so its coordinates start at the
    // output's own corner.
    write_file(directory.path() / "sway.conf",
               "xwayland disable\n"
               "default_border none\n"
               "default_floating_border none\n"
               "focus_follows_mouse no\n");
    // The headless backend and the pixman renderer need neither a graphics card nor input devices.
    // The string ends in a space because the program to run, setpriv or sway, is appended to it.
    std::string command = "/usr/bin/env HOME=" + directory.file("home") +
                          " WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1"
                          " WLR_HEADLESS_OUTPUTS=" + std::string(left_ ? "2" : "1") + " ";
    if (::geteuid() == 0) {
        // Sway refuses to run as root: nobody must reach its runtime folder
        // through the session's own, and read its configuration.
        fs::permissions(directory.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::replace);
        fs::permissions(directory.path() / "sway.conf", fs::perms::others_read, fs::perm_options::add);
        // Sway creates its sockets in this folder and so must own it; passing through the parent
        // folder is not enough.
        if (::chown(runtime.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
            throw std::runtime_error("cannot give the runtime folder to nobody");
        // setpriv switches user and group, drops the supplementary groups and then turns into
        // sway, so no extra process stays in between.
        command += "/usr/bin/setpriv --reuid=" + std::to_string(kUnprivilegedId) + " --regid=" +
                   std::to_string(kUnprivilegedId) + " --clear-groups ";
    }
    sway_ = start_logged(command + "/usr/bin/sway -c " + directory.file("sway.conf"), directory.file("sway.log"));
    std::string ipc;
    std::string display;
    bool up = wait_until(
        [&] {
            // Sway chooses the socket names itself, so the folder is searched for them. A display
            // socket such as wayland-1 comes with wayland-1.lock, which must not be taken for it.
            for (const auto& entry : fs::directory_iterator(runtime)) {
                std::string name = entry.path().filename().string();
                if (name.starts_with("sway-ipc.") && name.ends_with(".sock")) ipc = entry.path().string();
                if (name.starts_with("wayland-") && !name.ends_with(".lock")) display = name;
            }
            // The two sockets may appear in different passes; what an earlier pass found is kept.
            return !ipc.empty() && !display.empty();
        },
        20);
    if (!up) {
        stop_process(sway_);
        throw std::runtime_error("sway did not start: " + log());
    }
    // From here on child processes, swaymsg among them, find this sway through the environment.
    environment_.push_back(std::make_unique<EnvironmentOverride>("SWAYSOCK", ipc));
    environment_.push_back(std::make_unique<EnvironmentOverride>("WAYLAND_DISPLAY", display));
}

std::string SwaySession::swaymsg(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command{"/usr/bin/swaymsg"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    CommandResult result = run_command(command);
    // A command that sway rejects also makes swaymsg exit with an error, so a bad output setting
    // ends in this exception, with sway's log attached.
    if (result.exit_code != 0) throw std::runtime_error("swaymsg failed: " + result.output + log());
    return result.output;
}

std::string SwaySession::log() const { return read_file(bus_.directory().file("sway.log")); }

std::vector<std::string> SwaySession::input_window() const {
    // The second argument is where the main output starts: right of the left one, or at 0.
    return wayland_input_window(scale_, left_ ? left_->width : 0);
}

}  // namespace tenvik::testing

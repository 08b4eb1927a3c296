#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tenvik::testing {

// A window of the system's own kind covering the whole screen, which records
// what input it receives, one line each: "press <button> <x> <y>", "release
// <button> <x> <y>", "wheel up" / "wheel down", "key ..." / "keyup ..." (in
// the system's key names), "pasted <text>" (ctrl+v, as an application asks
// the clipboard) and "enter <text field>" (the keys typed since, on Enter).
class InputProbe {
public:
    // Waits until the window is up and has the focus; throws when it does not come.
    InputProbe();
    // The same with a window program of the test's choosing that prints the
    // same lines on its standard output (POSIX only), for a desktop whose
    // windows are of another kind.
    explicit InputProbe(const std::vector<std::string>& program);
    ~InputProbe();
    InputProbe(const InputProbe&) = delete;
    InputProbe& operator=(const InputProbe&) = delete;

    // Takes lines until one starts with prefix or the timeout passes; true when found.
    bool wait_for(const std::string& prefix, double timeout_seconds = 5);
    // Takes lines until there are at least `count`; true when there are.
    bool wait_for_lines(std::size_t count, double timeout_seconds = 5);
    // Waits for the first left-button press and tells where it landed;
    // nullopt when none came within the timeout.
    std::optional<std::pair<int, int>> first_left_press(double timeout_seconds = 5);
    // Every line received so far.
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    class Window;
    // The lines the window printed within the time; nullopt once it has gone.
    std::optional<std::vector<std::string>> new_lines(int timeout_ms);

    std::unique_ptr<Window> window_;
    std::vector<std::string> lines_;
};

}  // namespace tenvik::testing

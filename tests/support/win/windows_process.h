#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tenvik::testing {

// The command line CreateProcessW takes for argv, quoted so that the C
// runtime of the started program splits it back into the same arguments.
std::wstring windows_command_line(const std::vector<std::string>& argv);

// An inheritable handle for a child's standard stream.
HANDLE inheritable(HANDLE handle);

// Starts argv[0] with the given standard handles (nullptr: none) in the
// working directory ("" for the current one); throws on failure.
PROCESS_INFORMATION start_windows_process(const std::vector<std::string>& argv, HANDLE input, HANDLE output,
                                          HANDLE error, const std::string& working_directory = "");

}  // namespace tenvik::testing

#include "common/log_print.h"

#include <iostream>

namespace tenvik {

void write_line(const std::string& line) {
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cout.flush();
}

}  // namespace tenvik

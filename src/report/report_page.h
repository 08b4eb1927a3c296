#pragma once

#include <string>

#include "report/run_record.h"

namespace tenvik {

// The report page: one self-contained HTML document (inline style, no
// script, nothing fetched from elsewhere) in Simplified Chinese. Step images
// are referred to by their file names beside the page.
std::string render_report_page(const RunRecord& run);

}  // namespace tenvik

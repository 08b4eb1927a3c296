#include "model/model_check.h"
#include "platform/console_text.h"
#include "platform/process_info.h"

// Tells the user whether the model settings work, in a few seconds.
int main() {
    tenvik::declare_dpi_awareness();
    tenvik::use_utf8_console();
    return tenvik::run_model_check();
}

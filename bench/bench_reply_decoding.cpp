// Time to decode (decode_json_value) and to parse tolerantly (parse_json)
// replies of about 1 MB in several shapes, wide objects above all: a hostile
// or confused model can send any of them, and the run cannot be stopped while
// one is parsed.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "model/reply_decoder.h"
#include "model/reply_parser.h"
#include "support/output_capture.h"

namespace {

// {"k0": 0, "k1": 0, ...}; with one name, every member repeats "k0".
std::string wide_object(int members, bool one_name = false) {
    std::string text = "{";
    for (int i = 0; i < members; ++i) {
        text += (i ? ", \"k" : "\"k") + std::to_string(one_name ? 0 : i) + "\": 0";
    }
    return text + "}";
}

std::string array_of_objects(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i ? ", " : "") + std::string("{\"a\": ") + std::to_string(i) + "}";
    return text + "]";
}

double seconds_of(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void measure(const char* shape, const std::string& text) {
    using namespace tenvik;
    double decode = seconds_of([&] { decode_json_value(text); });
    double parse = 0;
    {
        tenvik::testing::CoutCapture quiet;  // parse_json logs the whole candidate
        parse = seconds_of([&] { parse_json(text); });
    }
    std::printf("%-36s %9zu bytes  decode %8.3f s  parse_json %8.3f s\n", shape, text.size(), decode, parse);
}

}  // namespace

int main() {
    measure("object, 10 000 members", wide_object(10000));
    measure("object, 100 000 members", wide_object(100000));
    measure("object nested twice, 100 000 members", "{\"a\": {\"b\": " + wide_object(100000) + "}}");
    measure("object, 100 000 members of one name", wide_object(100000, true));
    measure("array of 100 000 objects", array_of_objects(100000));
    return 0;
}

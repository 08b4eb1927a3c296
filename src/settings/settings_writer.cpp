/*
 * Serializes a settings document to indented JSON and puts it on disk through a temporary file.
 * The whole text is built in memory by recursion before any file is opened, so a failure while
 * formatting leaves the disk as it was. The temporary file is then written, closed, given the
 * original's permissions and swapped in. Only a refusal to create it for lack of rights leads to a
 * direct rewrite of the target.
 */
#include "settings/settings_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/log_print.h"
#include "common/number_format.h"
#include "common/paths.h"
#include "platform/durable_replace.h"
#include "platform/os_name.h"

namespace tenvik {

namespace {

// Escapes quotes, backslashes and control characters; other bytes pass unchanged, which keeps
// UTF-8 text readable.
void append_quoted(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// `depth` is the level of the line on which the value starts. For an object at depth 1, members
// are indented by 8 spaces and the closing brace by 4.
void append_value(std::string& out, const Json& value, int depth, const std::string& line_end) {
    auto new_line = [&](int level) { out += line_end + std::string(static_cast<std::size_t>(level) * 4, ' '); };
    switch (value.type()) {
        case Json::value_t::object: {
            // Without this case an empty object would be spread over two lines.
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                // The comma goes before every member but the first, so none trails after the last.
                if (!first) out += ',';
                first = false;
                new_line(depth + 1);
                append_quoted(out, key);
                out += ": ";
                append_value(out, member, depth + 1, line_end);
            }
            new_line(depth);
            out += '}';
            return;
        }
        case Json::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const Json& element : value) {
                if (!first) out += ',';
                first = false;
                new_line(depth + 1);
                append_value(out, element, depth + 1, line_end);
            }
            new_line(depth);
            out += ']';
            return;
        }
        case Json::value_t::string: append_quoted(out, value.get_ref<const std::string&>()); return;
        case Json::value_t::number_float: out += format_real(value.get<double>()); return;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
        case Json::value_t::null: out += "null"; return;
        default: out += value.dump(); return;  // integers
    }
}

}  // namespace

std::string format_settings_text(const Json& document, const std::string& line_end) {
    std::string text;
    append_value(text, document, 0, line_end);
    return text;
}

std::string platform_line_end() { return os_name() == "Windows" ? "\r\n" : "\n"; }

void write_settings_file(const std::string& path, const Json& document) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A settings file reached through a link is rewritten where it really lies.
    std::string target = fs::is_symlink(native_path(path), error) ? path_text(fs::canonical(native_path(path))) : path;
    // Named after the resolved target, so for a link the temporary file lands in the real file's
    // folder; a rename cannot cross file systems.
    std::string temporary = target + ".tmp";
    std::string text = format_settings_text(document, platform_line_end());

    // Binary mode keeps Windows from expanding the "\n" of each "\r\n" a second time.
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        // Copied at once, because building the message may overwrite errno.
        int reason = errno;
        std::string failure = "无法创建临时文件 " + temporary + ": " + std::strerror(reason);
        if (reason != EACCES && reason != EPERM) throw std::runtime_error(failure);
        // A folder that is not ours to write in (a shared install): the file
        // itself may still be, and a key left in it is worse than the small
        // risk of an interrupted rewrite.
        log_print(failure + "，改为直接改写 " + target);
        rewrite_file_in_place_durably(target, text);
        return;
    }
    try {
        // A full disk may show only when the buffered rest is flushed at the close.
        auto reason = [] { return errno != 0 ? errno : EIO; };
        // Zero stands for success here, so a failure that left errno at 0 is turned into EIO.
        int write_error = std::fwrite(text.data(), 1, text.size(), file) == text.size() ? 0 : reason();
        // The close runs even after a failed write, to release the handle, but the first error is
        // the one reported.
        if (std::fclose(file) != 0 && write_error == 0) write_error = reason();
        if (write_error != 0) {
            throw std::runtime_error("无法写入临时文件 " + temporary + ": " + std::strerror(write_error));
        }
        // The rewritten file keeps the original's permissions.
        fs::file_status original = fs::status(native_path(target), error);
        // Set before the swap, so the file appears under its real name with them already in place.
        // A failure to read or set them does not stop the save.
        if (!error) fs::permissions(native_path(temporary), original.permissions(), error);
        replace_file_durably(temporary, target);
    } catch (...) {
        // The error-code overload does not throw, so a failed removal cannot take the place of the
        // exception being passed on.
        fs::remove(native_path(temporary), error);
        throw;
    }
}

}  // namespace tenvik

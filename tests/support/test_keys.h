#pragma once

namespace tenvik::testing {

// API keys the tests store and send. None of them may ever show in an output.
inline constexpr const char* kCredentialKey = "sk-tenvik-test-credential-5b7e21";
inline constexpr const char* kFileKey = "sk-tenvik-test-file-93c4d0";
inline constexpr const char* kOtherClientKey = "sk-tenvik-test-other-client-4a8f16";

}  // namespace tenvik::testing

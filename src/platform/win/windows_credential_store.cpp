#include <windows.h>
#include <wincred.h>

#include <string>

#include "platform/credential_store.h"
#include "platform/win/system_error.h"
#include "platform/win/utf16.h"

// Windows Credential Manager: one generic credential whose target name is the
// service and whose user name is the account, the secret stored as UTF-16LE
// and persisted for the local machine — the layout the common keyring
// libraries use, so that a key stored by one is found by the other.
// Credential Manager never prompts, so no call waits.

namespace tenvik {

namespace {

// CRED_MAX_CREDENTIAL_BLOB_SIZE since Windows 7 (mingw's header still has the
// older 512).
constexpr std::size_t kMaxSecretBytes = 5 * 512;

CredentialOutcome failure(const char* what, DWORD code) {
    CredentialOutcome outcome;
    outcome.error = std::string(what) + " " + win::system_message(code);
    return outcome;
}

}  // namespace

CredentialOutcome read_credential(const std::string& service, const std::string& account) {
    std::wstring target = widen(service);
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        DWORD code = GetLastError();
        if (code == ERROR_NOT_FOUND) return {};
        return failure("无法读取Windows凭据管理器", code);
    }
    CredentialOutcome found;
    // An entry under the same target but another user name is not ours.
    bool ours = credential->UserName != nullptr && narrow(credential->UserName) == account;
    if (ours && credential->CredentialBlobSize % sizeof(wchar_t) != 0) {
        found.error = "Windows凭据管理器中的条目不是UTF-16文本";
    } else if (ours) {
        found.secret = narrow(reinterpret_cast<const wchar_t*>(credential->CredentialBlob),
                              credential->CredentialBlobSize / sizeof(wchar_t));
    }
    CredFree(credential);
    return found;
}

CredentialOutcome write_credential(const std::string& service, const std::string& account, const std::string& secret) {
    std::wstring target = widen(service);
    std::wstring user = widen(account);
    std::wstring blob = widen(secret);
    // A longer secret is refused here, before anything is written, never
    // cut short.
    if (blob.size() * sizeof(wchar_t) > kMaxSecretBytes) {
        CredentialOutcome outcome;
        outcome.error = "密钥过长：Windows凭据管理器最多保存" + std::to_string(kMaxSecretBytes / sizeof(wchar_t)) +
                        "个UTF-16字符，此密钥有" + std::to_string(blob.size()) + "个";
        return outcome;
    }
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) return failure("无法写入Windows凭据管理器", GetLastError());
    return {};
}

CredentialOutcome remove_credential(const std::string& service, const std::string&) {
    std::wstring target = widen(service);
    if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
        DWORD code = GetLastError();
        if (code != ERROR_NOT_FOUND) return failure("无法删除Windows凭据管理器中的条目", code);
    }
    return {};
}

}  // namespace tenvik

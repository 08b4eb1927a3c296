#include <windows.h>
#include <wincred.h>

#include <string>

#include "platform/win/utf16.h"
#include "platform/credential_store.h"

// Windows Credential Manager: one generic credential whose target name is the
// service and whose user name is the account; the blob is the secret's UTF-8
// bytes. Credential Manager never prompts, so no call waits.

namespace tenvik {

namespace {

CredentialOutcome failure(const char* what, DWORD code) {
    wchar_t* message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string description = std::string(what) + " (" + std::to_string(code) + ")";
    if (message != nullptr) {
        std::string text = narrow(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        description += ": " + text;
        LocalFree(message);
    }
    CredentialOutcome outcome;
    outcome.error = description;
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
    if (credential->UserName != nullptr && narrow(credential->UserName) == account) {
        found.secret = std::string(reinterpret_cast<const char*>(credential->CredentialBlob),
                                   credential->CredentialBlobSize);
    }
    CredFree(credential);
    return found;
}

CredentialOutcome write_credential(const std::string& service, const std::string& account, const std::string& secret) {
    std::wstring target = widen(service);
    std::wstring user = widen(account);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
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

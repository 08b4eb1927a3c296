/*
 * Stores, reads and deletes secrets through the Security framework. Each operation builds the same
 * query from service and account, adds what it needs itself and turns the resulting status into a
 * CredentialOutcome. A missing item is no error: reading returns a default outcome, writing adds
 * the item and deleting counts as done. Core Foundation objects are held in Owned, so early
 * returns release them too.
 */
#include <CoreFoundation/CoreFoundation.h>
#include <Security/Security.h>

#include <string>

#include "platform/credential_store.h"

// The macOS Keychain: one generic password item per service and account; its
// data is the secret's UTF-8 bytes. The Keychain's own access dialog belongs to
// the system's security agent and answers or times out there.

namespace tenvik {

namespace {

// Owns one Core Foundation reference.
template <typename Ref>
class Owned {
public:
    // Takes over a reference the caller already owns, as Create and Copy functions return it. It
    // does not retain, so a borrowed reference would be released once too often.
    explicit Owned(Ref ref) : ref_(ref) {}
    ~Owned() {
        // CFRelease must not be given null, which a failed creation or an absent message leaves
        // here.
        if (ref_ != nullptr) CFRelease(ref_);
    }
    // A copy would release the same reference a second time.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Ref get() const { return ref_; }

private:
    Ref ref_;
};

Owned<CFStringRef> cf_string(const std::string& text) {
    return Owned<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                      static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false));
}

std::string utf8(CFStringRef text) {
    if (text == nullptr) return {};
    // The maximum leaves out the terminator, hence the extra byte. It is an upper bound, so
    // shorter text leaves unused zeros that the resize below cuts off.
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return {};
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

CredentialOutcome failure(const char* what, OSStatus status) {
    // The system may have no text for a status; utf8 then gives an empty string and the number
    // still identifies the failure.
    Owned<CFStringRef> message(SecCopyErrorMessageString(status, nullptr));
    CredentialOutcome outcome;
    outcome.error = std::string(what) + " (" + std::to_string(status) + "): " + utf8(message.get());
    return outcome;
}

// The query that selects our item: generic password, service and account.
Owned<CFMutableDictionaryRef> item_query(const Owned<CFStringRef>& service, const Owned<CFStringRef>& account) {
    Owned<CFMutableDictionaryRef> query(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(query.get(), kSecClass, kSecClassGenericPassword);
    CFDictionarySetValue(query.get(), kSecAttrService, service.get());
    CFDictionarySetValue(query.get(), kSecAttrAccount, account.get());
    return query;
}

}  // namespace

CredentialOutcome read_credential(const std::string& service, const std::string& account) {
    auto service_text = cf_string(service);
    auto account_text = cf_string(account);
    auto query = item_query(service_text, account_text);
    // Asking for the data alone, with at most one match, makes the result a single CFData, which
    // the cast below relies on.
    CFDictionarySetValue(query.get(), kSecReturnData, kCFBooleanTrue);
    CFDictionarySetValue(query.get(), kSecMatchLimit, kSecMatchLimitOne);
    CFTypeRef data = nullptr;
    OSStatus status = SecItemCopyMatching(query.get(), &data);
    if (status == errSecItemNotFound) return {};
    if (status != errSecSuccess) return failure("无法读取钥匙串", status);
    Owned<CFDataRef> bytes(static_cast<CFDataRef>(data));
    CredentialOutcome found;
    // The length comes from the data object, so zero bytes inside a secret survive.
    found.secret = std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes.get())),
                               static_cast<std::size_t>(CFDataGetLength(bytes.get())));
    return found;
}

CredentialOutcome write_credential(const std::string& service, const std::string& account, const std::string& secret) {
    auto service_text = cf_string(service);
    auto account_text = cf_string(account);
    Owned<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(secret.data()),
                                       static_cast<CFIndex>(secret.size())));
    auto query = item_query(service_text, account_text);
    Owned<CFMutableDictionaryRef> change(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(change.get(), kSecValueData, data.get());
    // Updating comes first because SecItemAdd refuses an item that already exists. Update takes
    // the selection and the change as two dictionaries, while add wants them in one, so the query
    // gains the data only on that branch.
    OSStatus status = SecItemUpdate(query.get(), change.get());
    if (status == errSecItemNotFound) {
        CFDictionarySetValue(query.get(), kSecValueData, data.get());
        status = SecItemAdd(query.get(), nullptr);
    }
    if (status != errSecSuccess) return failure("无法写入钥匙串", status);
    return {};
}

CredentialOutcome remove_credential(const std::string& service, const std::string& account) {
    auto service_text = cf_string(service);
    auto account_text = cf_string(account);
    auto query = item_query(service_text, account_text);
    OSStatus status = SecItemDelete(query.get());
    if (status != errSecSuccess && status != errSecItemNotFound) return failure("无法删除钥匙串中的条目", status);
    return {};
}

}  // namespace tenvik

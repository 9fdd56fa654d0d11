// Deciphers any stored password form; a password enciphered and deciphered
// again comes back as it was.
#include <cstddef>
#include <cstdint>

#include "sites/site_password.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Rc6::Key key{};
    for (size_t i = 0; i < key.size() && i < size; ++i) key[i] = data[i];
    DecipherSitePassword(bytes, key);
    if (DecipherSitePassword(EncipherSitePassword(bytes, key), key) != bytes) __builtin_trap();
    return 0;
}

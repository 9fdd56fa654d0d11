// Parses any server listing both ways; every entry kept has a plain name.
#include <cstddef>
#include <cstdint>

#include <QTimeZone>

#include "platform/ftp_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const int offset = size > 0 ? (int(data[0]) - 128) * 900 : 0;  // about ±32 hours
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    for (const auto& entries : {ParseMlsdListing(bytes), ParseUnixListing(bytes, offset, now)})
        for (const FtpEntry& entry : entries)
            if (!IsPlainEntryName(entry.name)) __builtin_trap();
    return 0;
}

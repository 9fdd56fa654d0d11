/*
 * Reads the plug-in API number a plug-in file requires from the raw bytes of an ELF shared object,
 * without loading it. RequiredPluginApi checks the identification bytes and chooses the 32- or
 * 64-bit layouts for requiredApi. requiredApi walks the section headers to each dynamic symbol
 * table, looks each symbol's name up in the table's linked string section, and on a match reads
 * the 32-bit constant from the section that holds it. Every read goes through `at`, so an offset
 * outside the file gives nothing rather than a read past the buffer.
 */
#include "extensions/plugin_api.h"

#include <elf.h>

#include <cstring>

#include "quorvane_plugin.h"

namespace {

// Reads a T at `offset`, when the whole of it lies in `file`.
template <typename T>
std::optional<T> at(const QByteArray& file, quint64 offset) {
    // The check subtracts instead of adding so a huge offset cannot wrap around: offset 2^64-2
    // plus a 4-byte T would overflow. memcpy is used because file bytes may not be aligned for T.
    if (offset > quint64(file.size()) || quint64(file.size()) - offset < sizeof(T)) return std::nullopt;
    T value;
    std::memcpy(&value, file.constData() + offset, sizeof(T));
    return value;
}

// The section headers and symbols of one ELF class (32 or 64 bits).
template <typename Header, typename Section, typename Symbol>
std::optional<int> requiredApi(const QByteArray& file) {
    const auto header = at<Header>(file, 0);
    // A different section-header size means the table cannot be read as Section entries.
    if (!header || header->e_shentsize != sizeof(Section)) return std::nullopt;
    auto section = [&](quint64 index) { return at<Section>(file, header->e_shoff + index * sizeof(Section)); };
    for (quint64 i = 0; i < header->e_shnum; ++i) {
        const auto symbols = section(i);
        if (!symbols || symbols->sh_type != SHT_DYNSYM || symbols->sh_entsize != sizeof(Symbol)) continue;
        // A symbol table's sh_link is the section index of its string table.
        const auto names = section(symbols->sh_link);
        if (!names) return std::nullopt;
        for (quint64 s = 0; s < symbols->sh_size / sizeof(Symbol); ++s) {
            const auto symbol = at<Symbol>(file, symbols->sh_offset + s * sizeof(Symbol));
            if (!symbol || symbol->st_name >= names->sh_size) return std::nullopt;
            const quint64 name = names->sh_offset + symbol->st_name;
            // The length includes the terminating zero, so only the exact name matches, not a
            // longer name that starts with it.
            const qsizetype length = qstrlen(ZD_PLUGIN_REQUIRED_API_NAME) + 1;
            if (name > quint64(file.size()) || quint64(file.size()) - name < quint64(length) ||
                std::memcmp(file.constData() + name, ZD_PLUGIN_REQUIRED_API_NAME, length) != 0)
                continue;
            // The constant's bytes lie in its section at its address's offset.
            const auto holder = section(symbol->st_shndx);
            if (!holder || symbol->st_size != sizeof(qint32) || holder->sh_type != SHT_PROGBITS ||
                symbol->st_value < holder->sh_addr)
                return std::nullopt;
            // The file offset is the section's offset plus the symbol's distance from the
            // section's address: st_value 0x2010 in a section at address 0x2000 and offset 0x1000
            // is read at 0x1010.
            const auto value = at<qint32>(file, holder->sh_offset + (symbol->st_value - holder->sh_addr));
            return value ? std::optional<int>(*value) : std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> RequiredPluginApi(const QByteArray& file) {
    // startsWith guarantees four bytes, and the size check guarantees the class and data bytes
    // exist; big-endian files give nothing.
    if (!file.startsWith(ELFMAG) || file.size() <= EI_DATA || file.at(EI_DATA) != ELFDATA2LSB) return std::nullopt;
    if (file.at(EI_CLASS) == ELFCLASS64) return requiredApi<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(file);
    if (file.at(EI_CLASS) == ELFCLASS32) return requiredApi<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(file);
    return std::nullopt;
}

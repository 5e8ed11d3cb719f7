#include "platform/geo/GettextCatalog.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cstdint>

namespace vorla {

namespace {

constexpr std::uint32_t magicNumber = 0x950412de;
constexpr std::uint32_t swappedMagicNumber = 0xde120495;
// Magic, revision, count and the two tables' offsets; the hash table after
// them is not needed to read every entry.
constexpr qsizetype headerBytes = 20;
constexpr std::uint64_t tableEntryBytes = 8;

class CatalogBytes {
  public:
    CatalogBytes(QByteArrayView bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::uint64_t size() const { return static_cast<std::uint64_t>(bytes_.size()); }

    // The caller checks that the four bytes lie inside.
    std::uint32_t u32(std::uint64_t at) const {
        const char* p = bytes_.data() + at;
        return bigEndian_ ? qFromBigEndian<std::uint32_t>(p) : qFromLittleEndian<std::uint32_t>(p);
    }

    // The string of entry `index` of the table at `table` (whose entries the
    // caller checked lie inside), or none when it reaches past the end.
    std::optional<QByteArrayView> string(std::uint64_t table, std::uint32_t index) const {
        const std::uint64_t entry = table + tableEntryBytes * index;
        const std::uint64_t length = u32(entry);
        const std::uint64_t offset = u32(entry + 4);
        if (offset > size() || length > size() - offset)
            return std::nullopt;
        return bytes_.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
    }

  private:
    QByteArrayView bytes_;
    bool bigEndian_;
};

// The text up to its first NUL (a plural entry's further forms follow it),
// or none when it is not UTF-8.
std::optional<QString> firstForm(QByteArrayView text) {
    const auto end = std::find(text.begin(), text.end(), '\0');
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder(QByteArrayView(text.begin(), end));
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

}  // namespace

std::optional<GettextCatalog> readGettextCatalog(QByteArrayView bytes) {
    if (bytes.size() < headerBytes)
        return std::nullopt;
    const std::uint32_t magic = qFromLittleEndian<std::uint32_t>(bytes.data());
    if (magic != magicNumber && magic != swappedMagicNumber)
        return std::nullopt;
    const CatalogBytes file(bytes, magic == swappedMagicNumber);
    // Major revisions 0 and 1 share the tables read here.
    if (file.u32(4) >> 16 > 1)
        return std::nullopt;
    const std::uint32_t count = file.u32(8);
    const std::uint64_t originals = file.u32(12);
    const std::uint64_t translations = file.u32(16);
    const std::uint64_t tableBytes = tableEntryBytes * count;
    if (originals > file.size() || tableBytes > file.size() - originals ||
        translations > file.size() || tableBytes > file.size() - translations)
        return std::nullopt;

    GettextCatalog catalog;
    catalog.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(count, 100'000)));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::optional<QByteArrayView> original = file.string(originals, i);
        const std::optional<QByteArrayView> translation = file.string(translations, i);
        if (!original || !translation)
            return std::nullopt;
        // A context stands before its text, joined by EOT.
        if (std::find(original->begin(), original->end(), '\x04') != original->end())
            continue;
        const std::optional<QString> key = firstForm(*original);
        const std::optional<QString> value = firstForm(*translation);
        if (key && value && !key->isEmpty() && !value->isEmpty())
            catalog.insert(*key, *value);
    }
    return catalog;
}

}  // namespace vorla

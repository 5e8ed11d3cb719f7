// The binary property-list codec against libplist as the reference: what we
// write must read there with the same values, and what it writes must read
// here.

#include "platform/archive/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace vorla {
namespace {

// plist_t is a plain void pointer, which std::unique_ptr cannot delete by itself, so the deleter
// hands the tree to plist_free. That frees the root with all its children, so only a root may be
// held this way, not an item fetched out of a tree.
struct PlistDeleter {
    void operator()(plist_t p) const { plist_free(p); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// The root stays null when libplist cannot read the bytes, so callers assert on the result before
// they use it.
Plist parseWithLibplist(const QByteArray& bytes) {
    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    return Plist(root);
}

// The bytes are copied into the QByteArray before libplist's buffer is released. The tree still
// belongs to the caller.
QByteArray writeWithLibplist(plist_t root) {
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    QByteArray bytes(out, static_cast<qsizetype>(length));
    plist_to_bin_free(out);
    return bytes;
}

TEST(BinaryPropertyList, IntegersKeepEveryBitInBothDirections) {
    // The values sit on both sides of the 1-, 2- and 4-byte width limits (255 and 256, 65535 and
    // 65536) and at both ends of the signed 64-bit range.
    const long long values[] = {0,         1,          15,        255, 256,  65535,     65536,
                                INT32_MAX, UINT32_MAX, 1LL << 40, -1,  -200, INT64_MIN, INT64_MAX};
    for (long long v : values) {
        SCOPED_TRACE(v);
        const QByteArray ours = PropertyList::integer(v).binaryData();
        Plist theirs = parseWithLibplist(ours);
        ASSERT_TRUE(theirs);
        ASSERT_EQ(plist_get_node_type(theirs.get()), PLIST_UINT);
        uint64_t read = 0;
        plist_get_uint_val(theirs.get(), &read);
        // libplist hands the value out unsigned: -1 arrives as 18446744073709551615, and the cast
        // turns the same 64 bits back into -1.
        EXPECT_EQ(static_cast<long long>(read), v);

        // A negative value goes in as its unsigned 64-bit pattern, and the reader here must still
        // answer the signed number.
        plist_t node = plist_new_uint(static_cast<uint64_t>(v));
        const auto back = PropertyList::fromBinaryData(writeWithLibplist(node));
        plist_free(node);
        ASSERT_TRUE(back && back->toInteger());
        EXPECT_EQ(*back->toInteger(), v);
    }
}

TEST(BinaryPropertyList, TextsDataRealsAndLongCollectionsMatchTheReference) {
    // The last character, U+1F4F7, lies outside the 16-bit range, so it takes a surrogate pair
    // (D83D DCF7) in UTF-16. The others there take one unit each.
    const QString unicode =
        QString::fromUtf8("Ferien \xc3\xbc\xc3\xa4 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7");
    // A binary property list keeps counts up to 14 in the marker byte itself. The 468 bytes here
    // and the 40 items below need the separate length integer, 468 (0x01D4) in two bytes and 40 in
    // one.
    const QByteArray blob(468, '\x5a');
    PropertyList::Array many;
    for (int i = 0; i < 40; ++i)
        many.push_back(PropertyList::string(QString("item %1").arg(i)));
    // The real is the next double after 1.0, differing only in its lowest bit, so storing it as a
    // 32-bit float would lose it.
    const PropertyList value = PropertyList::dictionary({
        {"ascii", PropertyList::string("A long ASCII text of more than fifteen characters")},
        {"unicode", PropertyList::string(unicode)},
        {"empty", PropertyList::string(QString())},
        {"data", PropertyList::data(blob)},
        {"real", PropertyList::real(std::nextafter(1.0, 2.0))},
        {"yes", PropertyList::boolean(true)},
        {"many", PropertyList::array(many)},
    });
    const QByteArray ours = value.binaryData();

    Plist theirs = parseWithLibplist(ours);
    ASSERT_TRUE(theirs);
    char* text = nullptr;
    // libplist returns an allocated copy, which the test must free. The same holds for the data
    // bytes below.
    plist_get_string_val(plist_dict_get_item(theirs.get(), "unicode"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(QString::fromUtf8(text), unicode);
    free(text);
    double real = 0;
    plist_get_real_val(plist_dict_get_item(theirs.get(), "real"), &real);
    EXPECT_EQ(real, std::nextafter(1.0, 2.0));
    EXPECT_EQ(plist_array_get_size(plist_dict_get_item(theirs.get(), "many")), 40u);
    uint64_t length = 0;
    char* bytes = nullptr;
    plist_get_data_val(plist_dict_get_item(theirs.get(), "data"), &bytes, &length);
    EXPECT_EQ(QByteArray(bytes, static_cast<qsizetype>(length)), blob);
    free(bytes);

    // And libplist's own encoding of the same tree reads back here.
    const auto back = PropertyList::fromBinaryData(writeWithLibplist(theirs.get()));
    ASSERT_TRUE(back);
    // Each lookup is checked for presence first and for its kind second, since the next line
    // dereferences both.
    ASSERT_TRUE(back->value("unicode") && back->value("unicode")->toString());
    EXPECT_EQ(*back->value("unicode")->toString(), unicode);
    ASSERT_TRUE(back->value("data") && back->value("data")->toData());
    EXPECT_EQ(*back->value("data")->toData(), blob);
    ASSERT_TRUE(back->value("many") && back->value("many")->toArray());
    EXPECT_EQ(back->value("many")->toArray()->size(), 40u);
    // The null QString written above must come back as a text that is present but empty, not as a
    // missing entry.
    ASSERT_TRUE(back->value("empty") && back->value("empty")->toString());
    EXPECT_TRUE(back->value("empty")->toString()->isEmpty());
    EXPECT_EQ(*back->value("yes")->toBool(), true);
}

TEST(BinaryPropertyList, RejectsWhatIsNotAPlainPropertyList) {
    // A dictionary key that is not a text.
    plist_t dict = plist_new_dict();
    // The value is a UID, the kind of node keyed archives use for references. One such value makes
    // the reader refuse the whole list. The dictionary takes ownership of the node, so freeing the
    // dictionary is enough.
    plist_dict_set_item(dict, "k", plist_new_uid(3));
    const QByteArray withUid = writeWithLibplist(dict);
    plist_free(dict);
    EXPECT_FALSE(PropertyList::fromBinaryData(withUid));

    // Three inputs without a usable binary layout: no bytes at all, the 8-byte header with no
    // trailer after it, and the XML form, which this entry point does not read.
    EXPECT_FALSE(PropertyList::fromBinaryData(QByteArray()));
    EXPECT_FALSE(PropertyList::fromBinaryData("bplist00"));
    EXPECT_FALSE(PropertyList::fromBinaryData("<?xml version=\"1.0\"?><plist></plist>"));
}

}  // namespace
}  // namespace vorla

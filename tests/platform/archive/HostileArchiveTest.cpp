// Truncated, corrupt and hostile inputs: every reader answers none (or a
// partial value) and never crashes, loops or allocates without bound. The
// sanitizers of the test build turn any out-of-range read into a failure.

#include "fuzz/FuzzArchiveInput.h"

#include "platform/archive/BinaryPropertyListWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla {
namespace {

// A binary property list laid out from raw object bytes, with 1-byte
// references and offsets, so that a test can state any count or reference.
QByteArray rawPlist(const std::vector<std::string>& objects, std::uint64_t top = 0,
                    std::uint64_t claimedCount = 0, std::uint64_t claimedTableOffset = 0) {
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    const std::size_t table = out.size();
    for (std::size_t off : offsets)
        out.push_back(static_cast<char>(off));
    out.append(6, '\0');
    out.push_back(1);
    out.push_back(1);
    auto be = [&out](std::uint64_t v) {
        for (int s = 56; s >= 0; s -= 8)
            out.push_back(static_cast<char>(v >> s));
    };
    be(claimedCount ? claimedCount : objects.size());
    be(top);
    be(claimedTableOffset ? claimedTableOffset : table);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QByteArray sampleArchive() {
    auto leaf = std::make_shared<fuzz::Node>();
    leaf->name = ArchiveValue::string("leaf");
    auto root = std::make_shared<fuzz::Node>();
    root->children = ArchiveValue::array(
        {ArchiveValue::object(leaf), ArchiveValue::date(ArchiveDate{12.5}),
         ArchiveValue::data(QByteArray(20, 'x')),
         ArchiveValue::dictionary({{ArchiveValue::integer(3), ArchiveValue::object(leaf)}})});
    root->count = 99;
    return KeyedArchiver::archivedData(ArchiveValue::object(root));
}

TEST(HostileArchive, EveryTruncationAndByteFlipIsSurvived) {
    const QByteArray good = sampleArchive();
    for (qsizetype n = 0; n < good.size(); ++n) {
        const QByteArray cut = good.left(n);
        fuzz::feed(reinterpret_cast<const std::uint8_t*>(cut.constData()),
                   static_cast<std::size_t>(cut.size()));
    }
    for (qsizetype i = 0; i < good.size(); ++i) {
        for (char mask : {'\x01', '\x80', '\xff'}) {
            QByteArray bad = good;
            bad[i] = static_cast<char>(bad[i] ^ mask);
            fuzz::feed(reinterpret_cast<const std::uint8_t*>(bad.constData()),
                       static_cast<std::size_t>(bad.size()));
        }
    }
    KeyedUnarchiver u;
    u.setClass("Vorla.Node", fuzz::decodeNode);
    EXPECT_TRUE(u.decodeRoot(good.left(good.size() - 1)).isAbsent());
    EXPECT_EQ(u.decodeRoot(good).objectAs<fuzz::Node>()->count, 99);
}

TEST(HostileArchive, MalformedContainersReadAsNone) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const std::string bigData =
        std::string("\x4f\x13", 2) + std::string("\x10\x00\x00\x00\x00\x00\x00\x00", 8);
    const Case cases[] = {
        {"data claiming 2^60 bytes", rawPlist({bigData})},
        {"array claiming more references than bytes", rawPlist({"\xaf\x12\x7f\xff\xff\xff"})},
        {"array whose reference is out of range", rawPlist({"\xa1\x09"})},
        {"dictionary with a non-text key", rawPlist({"\xd1\x01\x01", "\x10\x05"})},
        {"array that contains itself", rawPlist({"\xa1\x00"})},
        {"object count beyond the offset table", rawPlist({"\x09"}, 0, 1000)},
        {"offset table outside the file", rawPlist({"\x09"}, 0, 0, 1u << 20)},
        {"top object out of range", rawPlist({"\x09"}, 5)},
        {"extended length that is not an integer", rawPlist({std::string("\x5f\x5f", 2)})},
        {"unknown marker", rawPlist({"\x7a"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(PropertyList::fromBinaryData(c.bytes));
        KeyedUnarchiver u;
        EXPECT_TRUE(u.decodeRoot(c.bytes).isAbsent());
    }
}

// Arrays nested `levels` deep where each level refers `width` times to the
// next: tiny on disk, astronomically large if expanded.
QByteArray fanOut(int levels, int width) {
    BinaryPropertyListWriter w;
    BinaryPropertyListWriter::Ref inner = w.addString("bottom");
    for (int i = 0; i < levels; ++i) {
        std::vector<BinaryPropertyListWriter::Ref> refs(static_cast<std::size_t>(width), inner);
        inner = w.addArray(refs);
    }
    return w.finish(inner);
}

TEST(HostileArchive, SharedSubtreesAreNotExpanded) {
    // A plain property list has no identity to share, so its decoder stops at
    // its entry budget instead of building 64^8 entries.
    EXPECT_FALSE(PropertyList::fromBinaryData(fanOut(8, 64)));

    // In a keyed archive each object decodes once and is shared.
    ArchiveValue level = ArchiveValue::string("bottom");
    auto holder = std::make_shared<fuzz::Node>();
    holder->children = level;
    ArchiveValue shared = ArchiveValue::object(holder);
    for (int i = 0; i < 8; ++i) {
        auto next = std::make_shared<fuzz::Node>();
        next->children = ArchiveValue::array(ArchiveArray(64, shared));
        shared = ArchiveValue::object(next);
    }
    KeyedUnarchiver u;
    u.setClass("Vorla.Node", fuzz::decodeNode);
    auto top = u.decodeRoot(KeyedArchiver::archivedData(shared)).objectAs<fuzz::Node>();
    ASSERT_TRUE(top);
    const ArchiveArray& first = *top->children.toArray();
    EXPECT_EQ(first[0].objectAs<fuzz::Node>(), first[63].objectAs<fuzz::Node>());
}

TEST(HostileArchive, NestingBeyondTheLimitIsCutOff) {
    ArchiveValue deep = ArchiveValue::string("bottom");
    for (int i = 0; i < 500; ++i)
        deep = ArchiveValue::array({deep});
    KeyedUnarchiver u;
    ArchiveValue back = u.decodeRoot(KeyedArchiver::archivedData(deep));
    int depth = 0;
    while (const ArchiveArray* a = back.toArray()) {
        ASSERT_EQ(a->size(), 1u);
        back = (*a)[0];
        ++depth;
    }
    EXPECT_TRUE(back.isAbsent());
    EXPECT_LE(depth, KeyedUnarchiver::maximumDepth + 1);

    PropertyList plain = PropertyList::string("bottom");
    for (int i = 0; i < 500; ++i)
        plain = PropertyList::array({plain});
    EXPECT_FALSE(PropertyList::fromBinaryData(plain.binaryData()));
}

}  // namespace
}  // namespace vorla

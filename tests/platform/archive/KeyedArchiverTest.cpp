// The keyed archive's structure (read back with libplist), object sharing,
// value fidelity and the class allow-list.

#include "fuzz/FuzzArchiveInput.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <limits>

namespace vorla {
namespace {

using fuzz::Node;

// Without a second argument the children stay absent, which is not the same as an empty array. The
// count and flag keep their defaults of 0 and false.
std::shared_ptr<Node> node(const QString& name, ArchiveValue children = {}) {
    auto n = std::make_shared<Node>();
    n->name = ArchiveValue::string(name);
    n->children = std::move(children);
    return n;
}

// The name must equal what Node::archiveClassName writes, or the nodes decode as absent. Returning
// the same unarchiver lets a test register and decode in one expression.
KeyedUnarchiver& withNodes(KeyedUnarchiver& u) {
    u.setClass(QStringLiteral("Vorla.Node"), fuzz::decodeNode);
    return u;
}

// A node that holds no text gives an empty string, so a wrong kind shows up as a failed
// comparison. libplist's copy is freed here, and free accepts the null of the other case.
QString textOf(plist_t n) {
    char* s = nullptr;
    plist_get_string_val(n, &s);
    QString text = s ? QString::fromUtf8(s) : QString();
    free(s);
    return text;
}

// UINT64_MAX stands for "not a UID". It lies beyond the end of every array, so the range check on
// the top object fails for it too.
uint64_t uidOf(plist_t n) {
    uint64_t v = UINT64_MAX;
    if (plist_get_node_type(n) == PLIST_UID)
        plist_get_uid_val(n, &v);
    return v;
}

// The archive is read with libplist rather than the unarchiver, so a mistake shared by writer and
// reader cannot hide.
TEST(KeyedArchiver, WritesThePlatformStructure) {
    auto leaf = node("leaf");
    leaf->count = -7;
    leaf->flag = true;
    const QByteArray bytes = KeyedArchiver::archivedData(ArchiveValue::object(leaf));

    plist_t root = nullptr;
    plist_from_bin(bytes.constData(), static_cast<uint32_t>(bytes.size()), &root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(textOf(plist_dict_get_item(root, "$archiver")), "NSKeyedArchiver");
    uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(root, "$version"), &version);
    EXPECT_EQ(version, 100000u);
    plist_t objects = plist_dict_get_item(root, "$objects");
    ASSERT_EQ(plist_get_node_type(objects), PLIST_ARRAY);
    // Place 0 is reserved for the "$null" text, so a reference to 0 means null and real objects
    // start after it.
    EXPECT_EQ(textOf(plist_array_get_item(objects, 0)), "$null");
    // "$top" holds no object itself, only a UID: the index of the root in "$objects". The check
    // that follows keeps the lookup by that index inside the array.
    const uint64_t top = uidOf(plist_dict_get_item(plist_dict_get_item(root, "$top"), "root"));
    ASSERT_LT(top, plist_array_get_size(objects));

    plist_t object = plist_array_get_item(objects, static_cast<uint32_t>(top));
    // Integers and Booleans inline, texts as objects of their own.
    uint64_t count = 0;
    // The -7 is read as an unsigned number, 2^64 - 7, and the cast below brings the sign back.
    plist_get_uint_val(plist_dict_get_item(object, "count"), &count);
    EXPECT_EQ(static_cast<long long>(count), -7);
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(object, "flag")), PLIST_BOOLEAN);
    // The name is stored as a UID, so the text is found in two steps: the index first, then the
    // entry of "$objects" at that index.
    const uint64_t name = uidOf(plist_dict_get_item(object, "name"));
    EXPECT_EQ(textOf(plist_array_get_item(objects, static_cast<uint32_t>(name))), "leaf");
    EXPECT_EQ(plist_dict_get_item(object, "children"), nullptr);  // absent: not written

    // The class is an entry of its own as well, reached through the "$class" UID. Its chain runs
    // from the class itself up to NSObject.
    plist_t cls = plist_array_get_item(
        objects, static_cast<uint32_t>(uidOf(plist_dict_get_item(object, "$class"))));
    EXPECT_EQ(textOf(plist_dict_get_item(cls, "$classname")), "Vorla.Node");
    plist_t chain = plist_dict_get_item(cls, "$classes");
    ASSERT_EQ(plist_array_get_size(chain), 2u);
    EXPECT_EQ(textOf(plist_array_get_item(chain, 0)), "Vorla.Node");
    EXPECT_EQ(textOf(plist_array_get_item(chain, 1)), "NSObject");
    // The items fetched above are borrowed from this tree, so it is freed once, after the last of
    // them has been read.
    plist_free(root);
}

// One node is reached by three ways: through the array in a, through the dictionary in b, and
// directly from the root.
TEST(KeyedArchiver, SharedObjectsStayOneObjectAfterDecoding) {
    auto shared = node("shared");
    auto a = node("a", ArchiveValue::array({ArchiveValue::object(shared)}));
    auto b = node(
        "b", ArchiveValue::dictionary({{ArchiveValue::string("x"), ArchiveValue::object(shared)}}));
    const ArchiveValue root = ArchiveValue::array(
        {ArchiveValue::object(a), ArchiveValue::object(b), ArchiveValue::object(shared)});

    KeyedUnarchiver u;
    const ArchiveValue back = withNodes(u).decodeRoot(KeyedArchiver::archivedData(root));
    ASSERT_TRUE(back.toArray());
    ASSERT_EQ(back.toArray()->size(), 3u);
    auto a2 = (*back.toArray())[0].objectAs<Node>();
    auto b2 = (*back.toArray())[1].objectAs<Node>();
    auto shared2 = (*back.toArray())[2].objectAs<Node>();
    ASSERT_TRUE(a2 && b2 && shared2);
    // These compare pointers, not contents: a second node with the same name would fail. The
    // array, the dictionary and the root must all lead to one decoded object.
    EXPECT_EQ((*a2->children.toArray())[0].objectAs<Node>(), shared2);
    EXPECT_EQ((*b2->children.toDictionary())[0].second.objectAs<Node>(), shared2);
    EXPECT_EQ(*shared2->name.toString(), "shared");
}

TEST(KeyedArchiver, ValuesRoundTripBitExact) {
    // These doubles show a loss of precision at once: a neighbour one bit away from a round value,
    // the smallest subnormal, which rounding would turn into 0, and a huge negative number.
    const double dates[] = {0.0,
                            -978307200.0,  // 1970-01-01
                            599616000.123456789,
                            std::nextafter(599616000.0, 1e10),
                            std::numeric_limits<double>::denorm_min(),
                            -1e300};
    ArchiveArray values;
    for (double d : dates)
        values.push_back(ArchiveValue::date(ArchiveDate{d}));
    // The length is given because the data starts with a zero byte, at which a C string would end.
    values.push_back(ArchiveValue::data(QByteArray("\x00\x01\xff", 3)));
    values.push_back(ArchiveValue::integer(INT64_MIN));
    values.push_back(ArchiveValue::real(-0.0));
    values.push_back(ArchiveValue::boolean(false));
    values.push_back(ArchiveValue::string(QString::fromUtf8("K\xc3\xb6ln")));
    values.push_back(ArchiveValue::null());
    // A key need not be a text here: 2019 must come back as an integer, not as "2019".
    values.push_back(ArchiveValue::dictionary(
        {{ArchiveValue::integer(2019), ArchiveValue::string("year key")}}));

    KeyedUnarchiver u;
    const ArchiveValue back =
        u.decodeRoot(KeyedArchiver::archivedData(ArchiveValue::array(values)));
    ASSERT_TRUE(back.toArray());
    const ArchiveArray& got = *back.toArray();
    ASSERT_EQ(got.size(), values.size());
    for (std::size_t i = 0; i < std::size(dates); ++i) {
        // The bit patterns are compared, since == on doubles would accept -0.0 for the 0.0 in the
        // list.
        ASSERT_TRUE(got[i].toDate());
        EXPECT_EQ(std::bit_cast<uint64_t>(got[i].toDate()->secondsSinceReferenceDate),
                  std::bit_cast<uint64_t>(dates[i]));
    }
    // The index starts at 6, just past the dates, and moves on by one with each check. The checks
    // therefore have to keep the order of the push_back calls above.
    std::size_t i = std::size(dates);
    EXPECT_EQ(*got[i++].toData(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(*got[i++].toInteger(), INT64_MIN);
    // -0.0 equals 0.0 in a comparison, so only the sign bit tells whether it survived.
    EXPECT_TRUE(std::signbit(*got[i++].toReal()));
    EXPECT_EQ(*got[i++].toBool(), false);
    EXPECT_EQ(*got[i++].toString(), QString::fromUtf8("K\xc3\xb6ln"));
    EXPECT_TRUE(got[i++].isNull());
    const ArchiveDictionary& dict = *got[i].toDictionary();
    EXPECT_EQ(*dict[0].first.toInteger(), 2019);
    EXPECT_EQ(*dict[0].second.toString(), "year key");
}

TEST(KeyedArchiver, OnlyRegisteredClassesAreMade) {
    const QByteArray bytes = KeyedArchiver::archivedData(
        ArchiveValue::array({ArchiveValue::object(node("n")), ArchiveValue::string("kept")}));
    // With no class registered the node is dropped but its slot stays, so "kept" is still found at
    // index 1.
    KeyedUnarchiver none;
    const ArchiveValue back = none.decodeRoot(bytes);
    ASSERT_TRUE(back.toArray());
    EXPECT_TRUE((*back.toArray())[0].isAbsent());
    EXPECT_EQ(*(*back.toArray())[1].toString(), "kept");

    // A factory may reject an object; the slot is then absent too.
    KeyedUnarchiver rejecting;
    rejecting.setClass("Vorla.Node", [](const KeyedDecoder&) { return nullptr; });
    EXPECT_TRUE((*rejecting.decodeRoot(bytes).toArray())[0].isAbsent());

    // An alias: another stored name decoded by the same factory.
    auto renamed = std::make_shared<Node>();
    // Only the stored name differs. The encoding is inherited from Node, so decodeNode finds the
    // keys it expects.
    struct Old : Node {
        QString archiveClassName() const override { return "Old.Node"; }
    };
    KeyedUnarchiver aliased;
    withNodes(aliased).setClass("Old.Node", fuzz::decodeNode);
    // The factory makes a Node whatever the stored name was, so the result is asked for as Node,
    // not as Old.
    EXPECT_TRUE(
        aliased
            .decodeRoot(KeyedArchiver::archivedData(ArchiveValue::object(std::make_shared<Old>())))
            .objectAs<Node>());
}

// Each archive names its classes by the places of its own entries: one
// unarchiver that decodes archives of other layouts in turn, and many objects
// of one class in each, makes every object of its own class.
TEST(KeyedArchiver, OneUnarchiverDecodesArchivesOfOtherLayoutsInTurn) {
    // 86400.5 has an exact binary form, so the plain == in the check below is enough.
    const ArchiveValue date = ArchiveValue::date(ArchiveDate{86400.5});
    const QByteArray nodesFirst = KeyedArchiver::archivedData(ArchiveValue::array(
        {ArchiveValue::object(node("a")), ArchiveValue::object(node("b")), date}));
    // Here a date comes before the node and the node sits one array deeper, so entries fall in
    // other places than in the archive above.
    const QByteArray dateFirst = KeyedArchiver::archivedData(
        ArchiveValue::array({date, ArchiveValue::array({ArchiveValue::object(node("c"))}), date}));
    const auto isTheDate = [](const ArchiveValue& v) {
        return v.toDate() && v.toDate()->secondsSinceReferenceDate == 86400.5;
    };
    KeyedUnarchiver u;
    withNodes(u);
    // The second round decodes the first layout again after the other one, so class places kept
    // from either archive would show up in one of the two directions.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const ArchiveValue first = u.decodeRoot(nodesFirst);
        ASSERT_TRUE(first.toArray());
        ASSERT_EQ(first.toArray()->size(), 3u);
        ASSERT_TRUE((*first.toArray())[0].objectAs<Node>());
        EXPECT_EQ(*(*first.toArray())[0].objectAs<Node>()->name.toString(), "a");
        ASSERT_TRUE((*first.toArray())[1].objectAs<Node>());
        EXPECT_EQ(*(*first.toArray())[1].objectAs<Node>()->name.toString(), "b");
        EXPECT_TRUE(isTheDate((*first.toArray())[2]));

        const ArchiveValue second = u.decodeRoot(dateFirst);
        ASSERT_TRUE(second.toArray());
        ASSERT_EQ(second.toArray()->size(), 3u);
        EXPECT_TRUE(isTheDate((*second.toArray())[0]));
        const ArchiveArray* inner = (*second.toArray())[1].toArray();
        ASSERT_TRUE(inner);
        ASSERT_EQ(inner->size(), 1u);
        ASSERT_TRUE((*inner)[0].objectAs<Node>());
        EXPECT_EQ(*(*inner)[0].objectAs<Node>()->name.toString(), "c");
        EXPECT_TRUE(isTheDate((*second.toArray())[2]));
    }
}

// The archive holds a, whose children are b, whose children are a again. decodeNode returns a node
// only after its children are decoded, so a is still unfinished when b asks for it, and that
// reference becomes absent.
TEST(KeyedArchiver, ACycleDecodesAsAbsentInsteadOfLooping) {
    auto a = node("a");
    auto b = node("b", ArchiveValue::object(a));
    a->children = ArchiveValue::object(b);
    // This has to run while the cycle still stands, or the bytes would hold no loop to test.
    const QByteArray bytes = KeyedArchiver::archivedData(ArchiveValue::object(a));
    a->children = {};  // break the cycle so the test does not leak
    KeyedUnarchiver u;
    auto a2 = withNodes(u).decodeRoot(bytes).objectAs<Node>();
    ASSERT_TRUE(a2);
    auto b2 = a2->children.objectAs<Node>();
    ASSERT_TRUE(b2);
    EXPECT_TRUE(b2->children.isAbsent());
}

TEST(KeyedArchiver, FileWritesAreAllOrNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.archive");
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(ArchiveValue::string("first"), path));
    // No class is registered, since the files in this test hold only texts.
    KeyedUnarchiver u;
    EXPECT_EQ(*u.decodeRootFromFile(path).toString(), "first");

    ASSERT_TRUE(KeyedArchiver::archiveRootObject(ArchiveValue::string("second"), path));
    EXPECT_EQ(*u.decodeRootFromFile(path).toString(), "second");

    // A target that cannot be replaced: failure is reported, nothing is left
    // behind, the target is untouched.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    // The target is a folder, which a file cannot replace.
    EXPECT_FALSE(
        KeyedArchiver::archiveRootObject(ArchiveValue::string("x"), dir.filePath("taken")));
    EXPECT_TRUE(QFileInfo(dir.filePath("taken")).isDir());
    // The one file is a.archive: the folder "taken" is not counted, and the Hidden filter makes a
    // leftover temporary file with a leading dot count too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The parent folders do not exist, and the write fails instead of creating them.
    EXPECT_FALSE(KeyedArchiver::archiveRootObject(ArchiveValue::string("x"),
                                                  dir.filePath("missing/folder/a.archive")));
    EXPECT_TRUE(u.decodeRootFromFile(dir.filePath("missing.archive")).isAbsent());
}

// A large archive read from its file: the decoding lets the file's pages go
// as it goes (every 65,536 entries), and what it reads after each such
// release, the offset table and the shared class entries among it, is read
// from the file again. Every node comes back as it was written.
TEST(KeyedArchiver, ALargeFileDecodesWholeAcrossTheReleaseOfItsPages) {
    // That makes at least 150,000 entries, more than twice 65,536 (131,072), so the pages are
    // released more than once within the decoding.
    constexpr int count = 50000;  // three entries each: node, name, data
    ArchiveArray nodes;
    for (int i = 0; i < count; ++i) {
        // The data follows from i and is never empty: node 100 gets 100 % 97 + 1 = 4 bytes of 'w'
        // (100 % 26 = 22). Neighbours differ in both length and letter, so bytes taken from the
        // wrong entry are noticed.
        auto n = node(QStringLiteral("node %1").arg(i),
                      ArchiveValue::data(QByteArray(i % 97 + 1, char('a' + i % 26))));
        n->count = i;
        n->flag = i % 3 == 0;
        nodes.push_back(ArchiveValue::object(n));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("large.archive");
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(ArchiveValue::array(std::move(nodes)), path));

    KeyedUnarchiver u;
    const ArchiveValue root = withNodes(u).decodeRootFromFile(path);
    // The pointer leads into root, which must stay alive through the loop.
    const ArchiveArray* decoded = root.toArray();
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->size(), std::size_t(count));
    // Mismatches are counted and checked once at the end, so a broken decoder gives one number
    // instead of up to 50,000 messages.
    int wrong = 0;
    for (int i = 0; i < count; ++i) {
        const auto n = (*decoded)[std::size_t(i)].objectAs<Node>();
        const QByteArray* data = n ? n->children.toData() : nullptr;
        const QString* name = n ? n->name.toString() : nullptr;
        // The null checks come before the dereferences in this chain, and the order matters: a
        // node that came back absent is counted as wrong rather than read.
        if (!n || !name || *name != QStringLiteral("node %1").arg(i) || n->count != i ||
            n->flag != (i % 3 == 0) || !data || *data != QByteArray(i % 97 + 1, char('a' + i % 26)))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vorla

/*
 * Writes settings through UserDefaults and reads them back, in several tests through a second
 * object on the same file, so that the check covers what outlives the first object. There the
 * writing object sits in an inner scope that ends before the reader is made. The fixture gives
 * each of its tests a temporary folder of its own. The last test works instead on the process-wide
 * standard store and the environment variables that place it.
 */
#include "platform/system/UserDefaults.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace vorla {
namespace {

class UserDefaultsFile : public ::testing::Test {
  protected:
    // The nested folder does not exist at first: QTemporaryDir makes only its own, so the store
    // has to create the rest before it can save.
    QString path() const { return dir_.path() + "/nested/Vorla.conf"; }
    QTemporaryDir dir_;
};

// The name is also the key that write uses. The two must match, since the reading loop looks
// values up by name.
struct RoundTrip {
    const char* name;
    std::function<void(UserDefaults&)> write;
    QVariant expected;  // what objectForKey gives in the next run, type included
};

TEST_F(UserDefaultsFile, EveryTypeComesBackWithItsTypeInTheNextRun) {
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    const QByteArray binary("\0\x01\xff=\n@ByteArray(x)", 17);
    const std::vector<RoundTrip> cases = {
        {"boolTrue", [](UserDefaults& d) { d.setBool("boolTrue", true); }, QVariant(true)},
        {"boolFalse", [](UserDefaults& d) { d.setBool("boolFalse", false); }, QVariant(false)},
        {"integer", [](UserDefaults& d) { d.setInteger("integer", -42); },
         QVariant(qlonglong(-42))},
        {"integerMax",
         [](UserDefaults& d) { d.setInteger("integerMax", std::numeric_limits<long long>::max()); },
         QVariant(qlonglong(std::numeric_limits<long long>::max()))},
        {"integerMin",
         [](UserDefaults& d) { d.setInteger("integerMin", std::numeric_limits<long long>::min()); },
         QVariant(qlonglong(std::numeric_limits<long long>::min()))},
        {"double", [](UserDefaults& d) { d.setDouble("double", 0.1); }, QVariant(0.1)},
        {"doubleWhole", [](UserDefaults& d) { d.setDouble("doubleWhole", 3.0); }, QVariant(3.0)},
        {"doubleHuge", [](UserDefaults& d) { d.setDouble("doubleHuge", -1.5e300); },
         QVariant(-1.5e300)},
        {"text", [](UserDefaults& d) { d.setString("text", "Grüße, = ; \"x\"\nline"); },
         QVariant(QString("Grüße, = ; \"x\"\nline"))},
        {"emptyText", [](UserDefaults& d) { d.setString("emptyText", ""); }, QVariant(QString(""))},
        {"textLikeNumber", [](UserDefaults& d) { d.setString("textLikeNumber", "42"); },
         QVariant(QString("42"))},
        {"textLikeTyped", [](UserDefaults& d) { d.setString("textLikeTyped", "int:5"); },
         QVariant(QString("int:5"))},
        {"textWithAt", [](UserDefaults& d) { d.setString("textWithAt", "@Variant(1)"); },
         QVariant(QString("@Variant(1)"))},
        {"data", [&](UserDefaults& d) { d.setData("data", binary); }, QVariant(binary)},
        {"emptyData", [](UserDefaults& d) { d.setData("emptyData", QByteArray()); },
         QVariant(QByteArray())},
    };
    {
        UserDefaults first(path());
        for (const auto& c : cases)
            c.write(first);
    }
    UserDefaults second(path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(second.hasObjectForKey(c.name));
        QVariant value = second.objectForKey(c.name);
        // The type is compared on its own because QVariant equality converts between numbers: a
        // 3.0 that came back as the integer 3 would still pass the next check.
        EXPECT_EQ(value.metaType(), c.expected.metaType()) << value.metaType().name();
        EXPECT_EQ(value, c.expected);
    }
    EXPECT_EQ(second.dataForKey("data"), binary);
    EXPECT_EQ(second.doubleForKey("double"), 0.1);
}

TEST_F(UserDefaultsFile, AbsentAndRemovedKeysReadAsNothing) {
    {
        UserDefaults first(path());
        first.setInteger("kept", 7);
        first.setString("removed", "soon gone");
        first.removeObjectForKey("removed");
        // Removing a key that was never set has to be harmless and must not create it.
        first.removeObjectForKey("neverThere");
    }
    UserDefaults second(path());
    for (const char* key : {"removed", "neverThere"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(second.hasObjectForKey(key));
        EXPECT_FALSE(second.objectForKey(key).isValid());
        EXPECT_FALSE(second.boolForKey(key));
        EXPECT_EQ(second.integerForKey(key), 0);
        EXPECT_EQ(second.doubleForKey(key), 0.0);
        // Asks for a null string, which a comparison with "" could not tell from an empty one.
        EXPECT_TRUE(second.stringForKey(key).isNull());
        EXPECT_TRUE(second.dataForKey(key).isEmpty());
    }
    EXPECT_EQ(second.integerForKey("kept"), 7);
    // A false Boolean is a value, not an absence.
    second.setBool("off", false);
    EXPECT_TRUE(second.hasObjectForKey("off"));
}

TEST_F(UserDefaultsFile, TypedGettersConvertOtherTypes) {
    UserDefaults d(path());
    d.setBool("b", true);
    d.setInteger("i", 3);
    d.setDouble("d", -2.75);
    d.setString("s", "12");
    d.setString("yes", "YES");
    d.setString("word", "hello");
    d.setData("data", "abc");
    struct Row {
        const char* key;
        bool asBool;
        long long asInteger;
        double asDouble;
        QString asString;
    };
    // Integers are cut toward zero, so -2.75 reads as -2 and not -3. Text converts by content:
    // "12" gives 12, while "YES" is true as a Boolean but 0 as a number, and "hello" is false and
    // 0. Data converts to nothing, even though its bytes are letters.
    const Row rows[] = {
        {"b", true, 1, 1.0, "1"},    {"i", true, 3, 3.0, "3"},     {"d", true, -2, -2.75, "-2.75"},
        {"s", true, 12, 12.0, "12"}, {"yes", true, 0, 0.0, "YES"}, {"word", false, 0, 0.0, "hello"},
        {"data", false, 0, 0.0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(d.boolForKey(row.key), row.asBool);
        EXPECT_EQ(d.integerForKey(row.key), row.asInteger);
        EXPECT_EQ(d.doubleForKey(row.key), row.asDouble);
        EXPECT_EQ(d.stringForKey(row.key), row.asString);
    }
}

TEST_F(UserDefaultsFile, TakesWritesFromSeveralThreadsWhileTheEventLoopRuns) {
    constexpr int threads = 4;
    constexpr int perThread = 25;
    {
        UserDefaults d(path());
        std::atomic<int> done{0};
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i) {
                    // Thread and index make each key unique, so no writer overwrites another.
                    // Thread 2 at index 7 stores 2007 under key2_7; values stay distinct as long
                    // as perThread is below 1000.
                    QString key = QStringLiteral("key%1_%2").arg(t).arg(i);
                    d.setInteger(key, t * 1000 + i);
                    EXPECT_EQ(d.integerForKey(key), t * 1000 + i);
                }
                // Counted only after a thread's last write, so reaching the full count means all
                // writes were made.
                done++;
            });
        }
        // The main loop runs meanwhile, as it does in the program.
        EXPECT_TRUE(test::waitUntil([&] { return done == threads; }, 20000));
        // The wait above is a non-fatal check so that this loop runs even when it times out:
        // destroying a thread that was not joined ends the process. The threads also use d, which
        // must outlive them.
        for (auto& w : writers)
            w.join();
    }
    // Opened after the first store is gone, so all 100 values must have been saved, not just held
    // in memory.
    UserDefaults next(path());
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i)
            EXPECT_EQ(next.integerForKey(QStringLiteral("key%1_%2").arg(t).arg(i)), t * 1000 + i);
}

TEST_F(UserDefaultsFile, ReadsAHandWrittenFile) {
    // QFile does not create missing folders, so the open below would fail without this.
    QDir().mkpath(dir_.path() + "/nested");
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain values carry no type, so the getters have to convert the text, and objectForKey gives
    // a string. Keys under [General] are read without a section prefix.
    file.write("[General]\nmapMode=2\nslideshowTime=2.5\nstoreHistory=true\nname=plain\n");
    // Closing flushes the text, which must be in the file before the store reads it.
    file.close();
    UserDefaults d(path());
    EXPECT_EQ(d.integerForKey("mapMode"), 2);
    EXPECT_EQ(d.doubleForKey("slideshowTime"), 2.5);
    EXPECT_TRUE(d.boolForKey("storeHistory"));
    EXPECT_EQ(d.objectForKey("name"), QVariant(QString("plain")));
}

TEST(UserDefaultsStandard, UsesTheSettingsVariableOrTheConfigFolder) {
    QByteArray saved = qgetenv("VORLA_SETTINGS");
    qunsetenv("VORLA_SETTINGS");
    // The expected path is built from this variable as it stands, so the test run needs it set.
    QString configHome = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    EXPECT_EQ(UserDefaults::standardFilePath(), configHome + "/Vorla/Vorla.conf");
    // One path for the whole process: the standard store is made once.
    QString custom = configHome + "/elsewhere/custom.conf";
    qputenv("VORLA_SETTINGS", custom.toLocal8Bit());
    EXPECT_EQ(UserDefaults::standardFilePath(), custom);
    // Holds only if nothing earlier in the process has called standard(), because the store keeps
    // the path it was first made with.
    EXPECT_EQ(UserDefaults::standard().filePath(), custom);
    UserDefaults::standard().setInteger("appUsageCount", 5);
    // The temporary object reads the value while the standard store is still alive, so the write
    // cannot wait for its destruction.
    EXPECT_EQ(UserDefaults(custom).integerForKey("appUsageCount"), 5);
    // A null array means the variable was unset, which differs from set but empty, so the two are
    // restored differently.
    if (saved.isNull())
        qunsetenv("VORLA_SETTINGS");
    else
        qputenv("VORLA_SETTINGS", saved);
}

}  // namespace
}  // namespace vorla

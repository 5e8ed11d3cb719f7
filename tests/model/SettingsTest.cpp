/*
 * Exercises two setting wrappers against the process-wide standard store: OnceSetting keeps the
 * value of its first read, while LiveSetting consults the store at each read. Most cases write a
 * key, build a setting over it with a default and sometimes a range check, then compare what comes
 * back. The order of steps matters, because a store write made before the first read counts and a
 * later one does not. The last case walks the table of setting descriptions instead.
 */
#include "model/Settings.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>
#include <thread>
#include <vector>

namespace vorla {
namespace {

// Each case writes the standard store (private to the test process) under its
// own key, so the cases do not see each other's values.
struct StoredInteger {
    const char* name;
    std::function<void(UserDefaults&, const QString&)> write;  // none: the key is absent
    long long expected;
};

TEST(Settings, AStoredValueCountsWhenPresentAndPassingItsCheck) {
    // The default 2 differs from each accepted value (3, 0, 1), so a fallback cannot pass for a
    // stored value.
    const std::vector<StoredInteger> cases = {
        {"absent", nullptr, 2},
        {"inRange", [](UserDefaults& d, const QString& k) { d.setInteger(k, 3); }, 3},
        {"lowEdge", [](UserDefaults& d, const QString& k) { d.setInteger(k, 0); }, 0},
        {"aboveRange", [](UserDefaults& d, const QString& k) { d.setInteger(k, 7); }, 2},
        {"negative", [](UserDefaults& d, const QString& k) { d.setInteger(k, -1); }, 2},
        // The store's integer reader converts what it holds.
        {"numericText", [](UserDefaults& d, const QString& k) { d.setString(k, "1"); }, 1},
        {"double", [](UserDefaults& d, const QString& k) { d.setDouble(k, 3.9); }, 3},
        {"boolean", [](UserDefaults& d, const QString& k) { d.setBool(k, true); }, 1},
    };
    UserDefaults& defaults = UserDefaults::standard();
    for (const StoredInteger& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings get a raw pointer into this array, which therefore has to live until their
        // reads are done.
        const QByteArray key = QByteArray("integer.") + c.name;
        // An empty std::function tests false; calling it would throw.
        if (c.write)
            c.write(defaults, QString::fromLatin1(key));
        OnceSetting<long long> once{key.constData(), 2, inRange<0, 3>};
        LiveSetting<long long> live{key.constData(), 2, inRange<0, 3>};
        EXPECT_EQ(once.value(), c.expected);
        EXPECT_EQ(live.read(), c.expected);
    }
}

TEST(Settings, TextCountsOnlyWhenStoredAsText) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString("text.stored", "2026-03-10");
    defaults.setInteger("text.integer", 20260310);
    defaults.setData("text.data", "2026-03-10");
    const QString fallback = QStringLiteral("0000-00-00");
    EXPECT_EQ((LiveSetting<QString>{"text.stored", fallback}.read()), "2026-03-10");
    // The integer reader converts text, but the text reader does not convert the integer 20260310
    // and gives the fallback.
    EXPECT_EQ((LiveSetting<QString>{"text.integer", fallback}.read()), fallback);
    EXPECT_EQ((LiveSetting<QString>{"text.data", fallback}.read()), fallback);
    EXPECT_EQ((LiveSetting<QString>{"text.absent", fallback}.read()), fallback);
    // Presence asks about the key and stored() also about the type, so the same key is present yet
    // has no stored text.
    EXPECT_TRUE((LiveSetting<QString>{"text.integer", fallback}.isPresent()));
    EXPECT_FALSE((LiveSetting<QString>{"text.integer", fallback}.stored().has_value()));
}

TEST(Settings, AReadOnceValueIgnoresLaterStoreChangesAndFollowsAssignments) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBool("once.flag", false);
    OnceSetting<bool> flag{"once.flag", true};
    LiveSetting<bool> sameKey{"once.flag", true};
    // This first read fixes false as the kept value; the checks below depend on it.
    EXPECT_FALSE(flag.value());

    defaults.setBool("once.flag", true);  // edited outside: counts at the next start
    EXPECT_FALSE(flag.value());
    EXPECT_TRUE(sameKey.read());

    flag.set(true);  // the value alone
    // The store now holds the opposite of the assigned value, so the next check can tell the two
    // apart.
    defaults.setBool("once.flag", false);
    EXPECT_TRUE(flag.value());

    flag.store(false);  // key and value
    EXPECT_FALSE(flag.value());
    EXPECT_FALSE(sameKey.read());
    flag.write(true);  // the key alone
    EXPECT_FALSE(flag.value());
    EXPECT_TRUE(sameKey.read());
}

TEST(Settings, AnAssignmentBeforeTheFirstReadStillReadsTheStoreFirst) {
    UserDefaults::standard().setDouble("once.assigned", 0.5);
    OnceSetting<double> slideshow{"once.assigned", 3.0};
    // set leaves the key alone: value() gives 4.0 while stored() still gives 0.5.
    slideshow.set(4.0);
    EXPECT_EQ(slideshow.value(), 4.0);
    EXPECT_EQ(slideshow.stored(), 0.5);
}

TEST(Settings, ADefaultKnownOnlyAtRunTimeStandsInWhileNothingWasRead) {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger("mode.outOfRange", 4);
    defaults.setInteger("mode.valid", 2);
    OnceSetting<long long> outOfRange{"mode.outOfRange", 0, inRange<0, 2>};
    OnceSetting<long long> valid{"mode.valid", 0, inRange<0, 2>};
    OnceSetting<long long> absent{"mode.absent", 0, inRange<0, 2>};
    // The argument 1 differs from the declared default 0, which shows that the argument wins when
    // the stored 4 fails the check.
    EXPECT_EQ(outOfRange.valueOr(1), 1);
    EXPECT_EQ(absent.valueOr(1), 1);
    EXPECT_EQ(valid.valueOr(1), 2);
    // An assigned 0 equals the declared default but counts as a value, so valueOr no longer
    // returns its argument.
    absent.set(0);
    EXPECT_EQ(absent.valueOr(1), 0);
}

TEST(Settings, TheFirstReadFromManyThreadsReadsOneValue) {
    UserDefaults::standard().setString("once.text", "first");
    OnceSetting<QString> text{"once.text", QString()};
    // Sized before the threads start, since each one holds a reference to its own element and
    // growth would move them.
    std::vector<QString> seen(8);
    std::vector<std::thread> readers;
    for (QString& slot : seen)
        readers.emplace_back([&text, &slot] { slot = text.value(); });
    // Joining first makes the slots safe to read and keeps a joinable thread from being destroyed,
    // which would end the process.
    for (std::thread& reader : readers)
        reader.join();
    for (const QString& value : seen)
        EXPECT_EQ(value, "first");
}

TEST(Settings, TheTableHasEachKeyOnceAndDefaultsThatPassTheirChecks) {
    QSet<QString> keys;
    for (const SettingDescription* setting : SettingDescription::allSettings()) {
        SCOPED_TRACE(setting->key().toStdString());
        EXPECT_FALSE(keys.contains(setting->key())) << "declared twice";
        keys.insert(setting->key());
        EXPECT_TRUE(setting->defaultPassesCheck());
    }
    // The rows of model/Settings.h are among them.
    EXPECT_TRUE(keys.contains("storeHistory"));
    EXPECT_TRUE(keys.contains("ServiceKey"));
}

}  // namespace
}  // namespace vorla

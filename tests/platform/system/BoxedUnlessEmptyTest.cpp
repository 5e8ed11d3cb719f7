// A member kept on the heap only when it is not empty: it reads, copies and
// compares as its value, and holds nothing for an empty one.

#include "platform/system/BoxedUnlessEmpty.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(BoxedUnlessEmpty, HoldsOnlyWhatIsNotEmptyAndCopiesAsItsValue) {
    BoxedUnlessEmpty<QString> album;
    EXPECT_TRUE(album.isEmpty());
    EXPECT_EQ(album, QString());
    album = QString("");  // empty, though not null: nothing to hold
    EXPECT_TRUE(album.isEmpty());

    album = QStringLiteral("Trip");
    BoxedUnlessEmpty<QString> copy = album;
    album = QStringLiteral("Home");
    EXPECT_EQ(copy, QStringLiteral("Trip"));
    EXPECT_EQ(album, QStringLiteral("Home"));
    EXPECT_FALSE(copy == album);
    album = QString();
    EXPECT_TRUE(album.isEmpty());
    EXPECT_EQ(copy.value(), QStringLiteral("Trip"));

    BoxedUnlessEmpty<QStringList> people;
    EXPECT_EQ(people.size(), 0);
    EXPECT_FALSE(people.contains(QStringLiteral("Alice")));
    people.push_back(QStringLiteral("Alice"));
    people.push_back(QStringLiteral("Bob"));
    EXPECT_TRUE(people.contains(QStringLiteral("Bob")));
    QStringList read;
    for (const QString& name : people)
        read.push_back(name);
    EXPECT_EQ(read, (QStringList{"Alice", "Bob"}));
    EXPECT_EQ(people, read);
    people = QStringList();
    EXPECT_TRUE(people.isEmpty());
}

}  // namespace
}  // namespace vorla

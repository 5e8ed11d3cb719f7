// The program's launcher (bin/vorla), copied into a folder of its own beside
// a stand-in program that prints what it was started with: it execs the
// program beside it with the arguments as given and the huge-page heap's
// tunable added to the user's own, keeps a user's own choice of the heap's
// pages, and says in the user's language when there is no program to start.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace vorla {
namespace {

// Each test gets a fresh folder holding just the launcher's copy. A test that needs a program to
// start calls writeProgram() first; without that call the launcher finds nothing beside it.
class ProgramLauncher : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        launcher = folder.filePath(QStringLiteral("vorla"));
        // QFile::copy carries the permissions over, so the copy can be executed like the built
        // launcher.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VORLA_TEST_BINARY_DIR "/bin/vorla"), launcher));
    }

    // The script prints GLIBC_TUNABLES on its first line, or "unset" if the variable is absent,
    // then one line per argument. An empty argument therefore shows as a blank line, and one with
    // a space stays on a single line.
    void writeProgram() {
        QFile program(folder.filePath(QStringLiteral("vorla-program")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(
            "#!/bin/sh\n"
            "printf '%s\\n' \"${GLIBC_TUNABLES-unset}\"\n"
            "for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done\n");
        // Closing flushes the buffered script to disk before anything runs it.
        program.close();
        ASSERT_TRUE(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // An exitCode of -1 with empty texts means that the launcher did not start or did not finish
    // in time.
    struct Started {
        int exitCode = -1;
        QString output;
        QString errors;
    };

    // For `tunables`, nullopt leaves the variable out of the environment, while an empty string
    // sets it to an empty value.
    Started start(const std::optional<QString>& tunables, const QStringList& arguments,
                  const QString& language = QStringLiteral("C")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL, LC_MESSAGES and LANGUAGE would take precedence over LANG, so the caller's locale
        // could override `language`. keys() returns a list of its own, which makes removing
        // entries inside the loop harmless.
        for (const QString& name : environment.keys())
            if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE"))
                environment.remove(name);
        environment.insert(QStringLiteral("LANG"), language);
        environment.remove(QStringLiteral("GLIBC_TUNABLES"));
        if (tunables)
            environment.insert(QStringLiteral("GLIBC_TUNABLES"), *tunables);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(launcher, arguments);
        Started started;
        if (!process.waitForFinished(30000))
            return started;
        started.exitCode = process.exitCode();
        started.output = QString::fromLocal8Bit(process.readAllStandardOutput());
        started.errors = QString::fromLocal8Bit(process.readAllStandardError());
        return started;
    }

    QTemporaryDir folder;
    QString launcher;
};

TEST_F(ProgramLauncher, StartsTheProgramBesideItWithTheHugePageHeapAndTheArgumentsAsGiven) {
    writeProgram();
    struct Case {
        std::optional<QString> tunables;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("glibc.malloc.hugetlb=1")},
        {QString(), QStringLiteral("glibc.malloc.hugetlb=1")},
        {QStringLiteral("glibc.malloc.arena_max=2"),
         QStringLiteral("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1")},
        // The user's own choice of the heap's pages stays as it is.
        {QStringLiteral("glibc.malloc.hugetlb=0"), QStringLiteral("glibc.malloc.hugetlb=0")},
        {QStringLiteral("glibc.malloc.hugetlb=2:glibc.malloc.arena_max=4"),
         QStringLiteral("glibc.malloc.hugetlb=2:glibc.malloc.arena_max=4")},
    };
    // The empty argument comes last, so losing it would drop the final blank line from the output.
    const QStringList arguments = {QStringLiteral("--one"), QStringLiteral("two words"), QString()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tunables.value_or(QStringLiteral("(unset)")).toStdString());
        const Started started = start(c.tunables, arguments);
        EXPECT_EQ(started.exitCode, 0) << started.errors.toStdString();
        // With the variable unset, the four lines are "glibc.malloc.hugetlb=1", "--one", "two
        // words" and an empty one. Splitting at the space would give five.
        EXPECT_EQ(started.output, c.expected + QStringLiteral("\n--one\ntwo words\n\n"));
    }
}

TEST_F(ProgramLauncher, SaysInTheUsersLanguageWhenThereIsNoProgramBesideIt) {
    const QString program = QDir(folder.path()).filePath(QStringLiteral("vorla-program"));
    // writeProgram() is not called here, so the start has to fail.
    const Started english = start(std::nullopt, {});
    // 127 is the shell's customary status for a command that was not found.
    EXPECT_EQ(english.exitCode, 127);
    // The comparison stops at the opening parenthesis, leaving the wording of the reason free.
    EXPECT_TRUE(english.errors.startsWith(QStringLiteral("vorla: cannot start %1 (").arg(program)))
        << english.errors.toStdString();
    const Started german = start(std::nullopt, {}, QStringLiteral("de_DE.UTF-8"));
    EXPECT_EQ(german.exitCode, 127);
    EXPECT_TRUE(german.errors.startsWith(
        QStringLiteral("vorla: %1 kann nicht gestartet werden (").arg(program)))
        << german.errors.toStdString();
}

}  // namespace
}  // namespace vorla

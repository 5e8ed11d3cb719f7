// Test entry: every test process gets its own home for settings, data and
// caches, so tests never read or change the user's files and can run in
// parallel, and the program's process set-up. A QApplication on the
// offscreen platform gives the tests the program's main event loop.
#include "platform/system/ProcessSetup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

// CTest runs a whole test suite in one process, so its own time limit covers
// the suite: this one stops the process as soon as one case runs longer than
// VORLA_TEST_CASE_TIMEOUT seconds, and names the case (a hung case would
// otherwise cost the whole suite's limit and hide which case it was).
class CaseTimeLimit : public ::testing::EmptyTestEventListener {
  public:
    explicit CaseTimeLimit(int seconds) : seconds_(seconds), watcher_([this] { watch(); }) {}

    ~CaseTimeLimit() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }

    void OnTestStart(const ::testing::TestInfo& info) override {
        std::lock_guard lock(mutex_);
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        deadline_ = Clock::now() + std::chrono::seconds(seconds_);
        running_ = true;
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }

  private:
    using Clock = std::chrono::steady_clock;

    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!running_) {
                changed_.wait(lock);
            } else if (Clock::now() < deadline_) {
                changed_.wait_until(lock, deadline_);
            } else {
                std::fflush(stdout);
                std::fprintf(stderr, "\n[  TIMEOUT ] %s ran longer than %d s\n", name_.c_str(),
                             seconds_);
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    const int seconds_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool stopping_ = false;
    std::string name_;
    Clock::time_point deadline_;
    std::thread watcher_;
};

}  // namespace

int main(int argc, char** argv) {
    // Before anything logs: the log decides once whether it writes.
    setenv("VORLA_TEST", "1", 0);
    vorla::setUpProcess();
    QTemporaryDir home(QDir::tempPath() + "/vorla-test-XXXXXX");
    if (home.isValid()) {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            QString path = home.path() + "/" + QString::fromLatin1(name).toLower();
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            setenv(name, path.toLocal8Bit().constData(), 1);
        }
        setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::optional<CaseTimeLimit> limit;
    const char* seconds = std::getenv("VORLA_TEST_CASE_TIMEOUT");
    if (seconds != nullptr && std::atoi(seconds) > 0) {
        limit.emplace(std::atoi(seconds));
        ::testing::UnitTest::GetInstance()->listeners().Append(&*limit);
    }
    const int result = RUN_ALL_TESTS();
    if (limit) {
        ::testing::UnitTest::GetInstance()->listeners().Release(&*limit);
    }
    return result;
}

/*
 * Runs posted tasks and folder-change reports one after another on a thread of its own. The
 * constructor waits until run() has built its objects, so post() has a context to send to. watch()
 * uses the watcher directly and so belongs in a posted task.
 */
#include "PhotoLibraryThread.h"

#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

namespace vorla {

PhotoLibraryThread::PhotoLibraryThread(ChangedFolders changed, int settleMs)
    : changed_(std::move(changed)), settleMs_(settleMs) {
    setObjectName(QStringLiteral("PhotoLibrary"));
    start();
    ready_.acquire();
}

PhotoLibraryThread::~PhotoLibraryThread() {
    quit();
    wait();
}

void PhotoLibraryThread::run() {
    QObject context;
    QFileSystemWatcher watcher;
    QTimer timer;
    timer.setSingleShot(true);
    context_ = &context;
    watcher_ = &watcher;
    timer_ = &timer;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &context,
                     [this](const QString& path) {
                         if (!changedFolders_.contains(path))
                             changedFolders_.push_back(path);
                         pendingFolders_ = true;
                         // Each change restarts the wait: with 500 ms, changes at 0, 300 and 600
                         // ms give one report at 1100 ms.
                         timer_->start(settleMs_);
                     });
    QObject::connect(&timer, &QTimer::timeout, &context, [this] {
        QStringList folders;
        folders.swap(changedFolders_);
        if (changed_)
            changed_(folders);
        // Cleared only after the callback, so the flag stays true while the report is being
        // handled.
        pendingFolders_ = !changedFolders_.isEmpty();
    });
    ready_.release();
    exec();
    context_ = nullptr;
}

void PhotoLibraryThread::post(std::function<void()> task) {
    QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

// With A and B watched, passing B and C leaves B and C when full is true, and A, B and C
// otherwise.
void PhotoLibraryThread::watch(const QStringList& folders, bool full) {
    const QStringList watched = watcher_->directories();
    if (full) {
        const QSet<QString> keep(folders.begin(), folders.end());
        QStringList gone;
        for (const QString& dir : watched)
            if (!keep.contains(dir))
                gone.push_back(dir);
        if (!gone.isEmpty())
            watcher_->removePaths(gone);
    }
    const QSet<QString> have(watched.begin(), watched.end());
    QStringList added;
    for (const QString& dir : folders)
        if (!have.contains(dir))
            added.push_back(dir);
    if (!added.isEmpty())
        watcher_->addPaths(added);
}

}  // namespace vorla

#include "PhotoLibraryThread.h"

#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

#include <limits>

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
                         timer_->start(settleMs_);
                     });
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &context,
                     [this](const QString& path) {
                         const QString folder = path.section(QLatin1Char('/'), 0, -2);
                         if (!changedFolders_.contains(folder))
                             changedFolders_.push_back(folder);
                         pendingFolders_ = true;
                         timer_->start(settleMs_);
                     });
    QObject::connect(&timer, &QTimer::timeout, &context, [this] {
        QStringList folders;
        folders.swap(changedFolders_);
        if (changed_)
            changed_(folders);
        pendingFolders_ = !changedFolders_.isEmpty();
    });
    ready_.release();
    exec();
    context_ = nullptr;
}

void PhotoLibraryThread::post(std::function<void()> task) {
    QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

namespace {

// Makes the watched set of one kind (folders or files) what `wanted` says:
// exactly (full) or in addition, with at most `limit` entries.
void follow(QFileSystemWatcher* watcher, const QStringList& watched, const QStringList& wanted,
            bool full, qsizetype limit) {
    if (full) {
        const QSet<QString> keep(wanted.begin(), wanted.end());
        QStringList gone;
        for (const QString& path : watched)
            if (!keep.contains(path))
                gone.push_back(path);
        if (!gone.isEmpty())
            watcher->removePaths(gone);
    }
    const QSet<QString> have(watched.begin(), watched.end());
    qsizetype room = limit - (full ? 0 : watched.size());
    QStringList added;
    for (const QString& path : wanted) {
        if (have.contains(path))
            continue;
        if (room-- <= 0)
            break;
        added.push_back(path);
    }
    if (!added.isEmpty())
        watcher->addPaths(added);
}

}  // namespace

void PhotoLibraryThread::watch(const QStringList& folders, const QStringList& files, bool full) {
    follow(watcher_, watcher_->directories(), folders, full, std::numeric_limits<qsizetype>::max());
    follow(watcher_, watcher_->files(), files, full, maximumWatchedFiles);
}

}  // namespace vorla

#include "platform/photos/internal/PhotoLibraryThread.h"

#include "platform/dispatch/ThreadHandOver.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace vorla {

namespace {

constexpr uint32_t folderEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

PhotoLibraryThread::PhotoLibraryThread(ChangedFolders changed, int settleMs)
    : changed_(std::move(changed)), settleMs_(settleMs) {
    setObjectName(QStringLiteral("PhotoLibrary"));
    start();
    ready_.acquire();
}

PhotoLibraryThread::~PhotoLibraryThread() {
    quit();
    wait();
    acquireHandOver(this);
}

void PhotoLibraryThread::run() {
    QObject context;
    QTimer timer;
    timer.setSingleShot(true);
    context_ = &context;
    timer_ = &timer;
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::unique_ptr<QSocketNotifier> notifier;
    if (inotify_ >= 0) {
        notifier = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, &context,
                         [this] { readEvents(); });
    }
    QObject::connect(&timer, &QTimer::timeout, &context, [this] {
        QStringList folders;
        folders.swap(changedFolders_);
        if (changed_)
            changed_(folders);
        pendingFolders_ = !changedFolders_.isEmpty();
    });
    ready_.release();
    exec();
    notifier.reset();
    if (inotify_ >= 0)
        ::close(inotify_);
    inotify_ = -1;
    context_ = nullptr;
    releaseHandOver(this);
}

void PhotoLibraryThread::folderChanged(const QString& folder) {
    if (!changedFolders_.contains(folder))
        changedFolders_.push_back(folder);
    pendingFolders_ = true;
    timer_->start(settleMs_);
}

void PhotoLibraryThread::readEvents() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += sizeof(inotify_event) + event->len;
            const QString folder = folderByWatch_.value(event->wd);
            if (folder.isEmpty())
                continue;
            if (event->mask & IN_IGNORED) {
                folderByWatch_.remove(event->wd);
                watchByFolder_.remove(folder);
                continue;
            }
            // Hidden files (editors' temporary files, trash folders) never
            // become assets.
            if (event->len > 0 && event->name[0] == '.')
                continue;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                const QString parent = folder.section(QLatin1Char('/'), 0, -2);
                folderChanged(parent.isEmpty() ? folder : parent);
            } else {
                folderChanged(folder);
            }
        }
    }
}

void PhotoLibraryThread::post(std::function<void()> task) {
    QMetaObject::invokeMethod(context_, handedOver(std::move(task)), Qt::QueuedConnection);
}

void PhotoLibraryThread::watch(const QStringList& folders, bool full) {
    if (inotify_ < 0)
        return;
    if (full) {
        const QSet<QString> keep(folders.begin(), folders.end());
        for (auto it = watchByFolder_.begin(); it != watchByFolder_.end();) {
            if (keep.contains(it.key())) {
                ++it;
                continue;
            }
            inotify_rm_watch(inotify_, it.value());
            folderByWatch_.remove(it.value());
            it = watchByFolder_.erase(it);
        }
    }
    for (const QString& folder : folders) {
        if (watchByFolder_.contains(folder))
            continue;
        const int wd = inotify_add_watch(inotify_, QFile::encodeName(folder).constData(),
                                         folderEvents | IN_ONLYDIR);
        if (wd < 0)
            continue;
        watchByFolder_.insert(folder, wd);
        folderByWatch_.insert(wd, folder);
    }
}

}  // namespace vorla

#pragma once
// The library's own thread: a Qt event loop that runs the library's tasks in
// the order posted, and watches the library's folders with inotify (one watch
// per folder, which also reports files written in place, so that no watch
// per file is needed). Changes are gathered for a short while before they
// are handed on, so that a copy of many files makes one scan.

#include <QHash>
#include <QStringList>
#include <QThread>

#include <functional>
#include <semaphore>

class QTimer;

namespace vorla {

class PhotoLibraryThread : public QThread {
  public:
    using ChangedFolders = std::function<void(const QStringList& folders)>;
    // Starts the thread; `changed` runs on it with the folders that changed.
    PhotoLibraryThread(ChangedFolders changed, int settleMs);
    ~PhotoLibraryThread() override;

    // Runs `task` on the thread, after the tasks posted before it.
    void post(std::function<void()> task);
    // On the thread: watch exactly these folders (full) or these in addition.
    void watch(const QStringList& folders, bool full);
    // True while changed folders wait for their settle time (any thread).
    bool hasPendingFolders() const { return pendingFolders_.load(); }

  protected:
    void run() override;

  private:
    ChangedFolders changed_;
    int settleMs_;
    QObject* context_ = nullptr;
    void readEvents();
    void folderChanged(const QString& folder);

    int inotify_ = -1;
    QHash<QString, int> watchByFolder_;
    QHash<int, QString> folderByWatch_;
    QTimer* timer_ = nullptr;
    QStringList changedFolders_;
    std::atomic<bool> pendingFolders_{false};
    std::binary_semaphore ready_{0};
};

}  // namespace vorla

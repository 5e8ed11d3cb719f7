/*
 * Renders images ahead of need into a memory cache, on background lanes. Starting turns each
 * source into a job with a cache key and adds it to a shared queue; lanes take jobs from the
 * front, render without holding the lock and offer the result to the cache if it is still wanted.
 * Stopping builds the same keys from the same arguments, drops waiting jobs, removes cached images
 * and marks running jobs so that their results are discarded. The queue is shared with its lanes
 * and may outlive the manager.
 */
#include "platform/imagemanager/PHCachingImageManager.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/imagemanager/internal/ImageManagerEngine.h"

#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <deque>
#include <mutex>

namespace vorla {

namespace {

// Start and stop both go through here, so equal arguments give equal specs, and with them the keys
// by which a stop finds its jobs.
ImageRenderSpec cachingSpec(QSize targetSize, PHImageContentMode contentMode,
                            const PHImageRequestOptions& options) {
    ImageRenderSpec spec;
    spec.targetSize = targetSize;
    spec.contentMode = contentMode;
    spec.resizeMode = options.resizeMode;
    spec.fastDelivery = options.deliveryMode == PHImageRequestOptionsDeliveryMode::fastFormat;
    return spec;
}

QVector<ImageRequestSource> sourcesFor(const QVector<PHAsset>& assets) {
    QVector<ImageRequestSource> sources;
    sources.reserve(assets.size());
    for (const auto& asset : assets)
        sources.push_back(ImageRequestSource::forAsset(asset));
    return sources;
}

}  // namespace

// The pre-caching work of one manager. Lanes pull jobs in the order they were
// started; a lane ends when the queue is empty or the manager has gone.
struct CachingQueue : std::enable_shared_from_this<CachingQueue> {
    struct Job {
        QString key;
        ImageRequestSource source;
        ImageRenderSpec spec;
        int generation = 0;
    };

    // One lane fewer than the ideal thread count, but at least one: 8 threads give 7 lanes, and 1
    // thread still gives 1.
    explicit CachingQueue(std::shared_ptr<ImageManagerEngine> engine_)
        : engine(std::move(engine_)), maxLanes(std::max(1, QThread::idealThreadCount() - 1)) {}

    void add(std::vector<Job> jobs) {
        int lanesToStart = 0;
        {
            std::lock_guard lock(mutex);
            for (auto& job : jobs) {
                job.generation = generation;
                // Asked again, an image stopped while it rendered is wanted:
                // the stop no longer holds for its results.
                if (auto found = runningKeys.find(job.key); found != runningKeys.end())
                    found->stopped = false;
                pending.push_back(std::move(job));
            }
            // Lanes are counted here, under the lock and before they are dispatched, so two calls
            // at once cannot start too many. With 7 allowed, 5 live and 10 jobs pending, 2 more
            // start, and the jobs left over wait for a lane to come free.
            lanesToStart = std::min<int>(maxLanes - lanes, static_cast<int>(pending.size()));
            lanes += std::max(0, lanesToStart);
        }
        for (int i = 0; i < lanesToStart; ++i) {
            // The lane holds a share of the queue, which in turn holds the engine, so both last
            // until it ends.
            DispatchQueue::global(DispatchQoS::utility).async([self = shared_from_this()] {
                self->runLane();
            });
        }
    }

    void runLane() {
        for (;;) {
            Job job;
            {
                std::lock_guard lock(mutex);
                // The check and the lane's sign-off share one lock, so a job added at the same
                // time is either seen here or finds the lane already gone and starts a new one.
                if (pending.empty() || closed) {
                    --lanes;
                    return;
                }
                job = std::move(pending.front());
                pending.pop_front();
                ++running;
                ++runningKeys[job.key].count;
            }
            // An image already cached, perhaps by an earlier job with the same key, is not
            // rendered again.
            if (!engine->memory->contains(job.key)) {
                const ImageRenderResult result =
                    engine->renderer.render(job.source.path, job.source.pixelSize, job.spec);
                // Held through the insertion too: remove and removeAll clear the cache under the
                // same mutex, so a stop cannot slip in between the check and the insertion.
                std::lock_guard lock(mutex);
                // A stop that came while this job ran wins over its result.
                if (!closed && job.generation == generation &&
                    !runningKeys.value(job.key).stopped && result.status == DecodeStatus::ok) {
                    engine->memory->insertIfRoom(job.key, result.image);
                }
            }
            std::lock_guard lock(mutex);
            --running;
            // The entry exists, as this job counted itself in above. When the last running job
            // with the key ends, the entry goes and its stop mark with it.
            if (auto found = runningKeys.find(job.key); --found->count == 0)
                runningKeys.erase(found);
        }
    }

    void remove(const QSet<QString>& keys) {
        std::lock_guard lock(mutex);
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [&](const Job& job) { return keys.contains(job.key); }),
                      pending.end());
        // Only a job running now can bring back a stopped image; a stop
        // kept for any other key would drop that image's next caching.
        for (const QString& key : keys) {
            if (auto found = runningKeys.find(key); found != runningKeys.end())
                found->stopped = true;
            engine->memory->remove(key);
        }
    }

    void removeAll() {
        std::lock_guard lock(mutex);
        pending.clear();
        engine->memory->clear();
        // A running job keeps the number it was given: one from generation 0 that ends when this
        // is 1 has its result dropped, while jobs added later carry 1 and may be stored.
        ++generation;
    }

    int workCount() const {
        std::lock_guard lock(mutex);
        return static_cast<int>(pending.size()) + running;
    }

    const std::shared_ptr<ImageManagerEngine> engine;
    const int maxLanes;
    mutable std::mutex mutex;  // guards the fields below
    std::deque<Job> pending;
    // The keys of the running jobs: how many run, and whether the key was
    // stopped while they ran (their results are then thrown away).
    struct Running {
        int count = 0;
        bool stopped = false;
    };
    QHash<QString, Running> runningKeys;
    int lanes = 0;
    int running = 0;
    bool closed = false;
    int generation = 0;  // grows with every stop of all caching
};

PHCachingImageManager::PHCachingImageManager() : PHCachingImageManager(defaultConfiguration()) {}

PHCachingImageManager::PHCachingImageManager(PHImageManagerConfiguration configuration,
                                             qint64 memoryBudgetBytes)
    : PHImageManager(std::move(configuration)),
      memory_(std::make_shared<ImageMemoryCache>(memoryBudgetBytes)) {
    // The cache is handed over before the queue exists, as lanes use engine->memory without
    // checking it.
    setMemoryCache(memory_);
    queue_ = std::make_shared<CachingQueue>(engine());
}

// Does not wait for the lanes: a render under way finishes, then finds the queue closed, drops its
// result and ends its lane.
PHCachingImageManager::~PHCachingImageManager() {
    std::lock_guard lock(queue_->mutex);
    queue_->pending.clear();
    queue_->closed = true;
}

void PHCachingImageManager::startCachingImages(const QVector<PHAsset>& assets, QSize targetSize,
                                               PHImageContentMode contentMode,
                                               const PHImageRequestOptions& options) {
    startCachingImages(sourcesFor(assets), targetSize, contentMode, options);
}

void PHCachingImageManager::stopCachingImages(const QVector<PHAsset>& assets, QSize targetSize,
                                              PHImageContentMode contentMode,
                                              const PHImageRequestOptions& options) {
    stopCachingImages(sourcesFor(assets), targetSize, contentMode, options);
}

void PHCachingImageManager::startCachingImages(const QVector<ImageRequestSource>& sources,
                                               QSize targetSize, PHImageContentMode contentMode,
                                               const PHImageRequestOptions& options) {
    const ImageRenderSpec spec = cachingSpec(targetSize, contentMode, options);
    std::vector<CachingQueue::Job> jobs;
    jobs.reserve(sources.size());
    for (const auto& source : sources) {
        // The generation is left at 0 here; add sets the current one under its lock.
        jobs.push_back({ImageManagerEngine::memoryKey(source, spec), source, spec});
    }
    queue_->add(std::move(jobs));
}

void PHCachingImageManager::stopCachingImages(const QVector<ImageRequestSource>& sources,
                                              QSize targetSize, PHImageContentMode contentMode,
                                              const PHImageRequestOptions& options) {
    const ImageRenderSpec spec = cachingSpec(targetSize, contentMode, options);
    QSet<QString> keys;
    for (const auto& source : sources)
        keys.insert(ImageManagerEngine::memoryKey(source, spec));
    queue_->remove(keys);
}

void PHCachingImageManager::stopCachingImagesForAllAssets() {
    queue_->removeAll();
}

int PHCachingImageManager::cachingWorkCount() const {
    return queue_->workCount();
}

int PHCachingImageManager::cachedImageCount() const {
    return memory_->count();
}

qint64 PHCachingImageManager::cachedBytes() const {
    return memory_->usedBytes();
}

}  // namespace vorla

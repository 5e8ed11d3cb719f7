#pragma once
// The application delegate: owner of the application-wide state that every
// screen reaches through `AppDelegate::shared()`: the archive root, the album,
// search-collection and year records, the photo library's fetch results and
// special album identifiers, the sorter, the feature generator and the event
// adapter. Loads and saves that state (the Documents files), counts the days
// of use and draws the years icon. Lives for the whole run.
//
// Threading contract:
// - Life-cycle calls run on the main thread.
// - loadData runs once on a background queue before the first library pass;
//   saveData on the main thread (background entry, quitting), on the
//   feature pass's thread and on the thread a pass or change analysis that
//   computed vectors ended on; one save at a time writes the files
//   (saveMutex_).
// - The record dictionaries, the store, the fetch results and the identifiers
//   are replaced whole by background work (Guarded: readers take one value
//   and work on it); the Booleans are atomics. ssm, featureGenerator and
//   appController are never replaced; featureGenerator is used by one feature
//   computation at a time, ssm by one sort at a time.

#include "features/FeatureGenerator.h"
#include "model/AppController.h"
#include "model/Guarded.h"
#include "model/ImageInfoStorage.h"
#include "model/ImageSelectionStorage.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchResult.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/UIWindow.h"
#include "sorting/SSM.h"

#include <QDate>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vorla {

class UserDefaults;

class AppDelegate : public ApplicationDelegate {
  public:
    // Loads the principal-component resources and makes the sorter and the
    // feature generator.
    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The delegate of the running program (none before it is made).
    static AppDelegate* shared();

    void applicationDidFinishLaunching() override;
    void applicationDidBecomeActive() override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationWillTerminate() override;

    // Counts the day of use (at most once per calendar day).
    void countAppUsage();
    // Sets yearsImage from the icon resource and the current year.
    void makeYearsImage();

    // The Documents files: see the .cpp file for the order of the steps.
    void loadData();
    void saveData(bool forced);
    // Removes every non-hidden item of the export folder (links are removed,
    // never followed). When the Documents folder holds the export folder of
    // an older layout, one that carries the mark loadData gives each export
    // folder it makes, removes its non-hidden items, its mark and the folder
    // when nothing else is left in it, and every non-hidden item of the
    // temporary folder except the export folder, naming each in the log. A
    // folder of that name without the mark is not the program's and is left
    // as it is.
    void emptyExportDirectory();

    AppController appController;
    // The application's window, not owned; the program entry sets it before
    // launching finishes and clears it before the window goes.
    UIWindow* window = nullptr;
    // The view controllers of the root navigation controller, bottom first;
    // unset while there is no navigation controller. Screens are found on it
    // by the interfaces of DelegateScreens.h.
    std::function<std::vector<QObject*>()> rootNavigationStack;

    SSM ssm;
    FeatureGenerator featureGenerator;

    // Set by loadData.
    Guarded<QString> imageInfoArchivePath;
    Guarded<QString> historyArchivePath;
    Guarded<QString> featureVersionPath;
    Guarded<QString> selectionArchivePath;
    Guarded<QString> exportDirURL;
    Guarded<QString> oldExportDirPath;

    Guarded<PHFetchResult<PHAsset>> fetchedImages;
    std::atomic<bool> hasMissingFeatureVectors{false};
    Guarded<std::shared_ptr<ImageInfoStorage>> store{std::make_shared<ImageInfoStorage>()};
    std::atomic<bool> imageInfosAndSortedMapNeedSave{false};
    Guarded<YearInfoDictionary> yearInfos;
    Guarded<std::optional<QImage>> yearsImage;
    Guarded<QSet<QString>> favoriteModifiedAssets;
    Guarded<PHFetchResult<PHAssetCollection>> fetchedAlbums;
    Guarded<PHFetchResult<PHAssetCollection>> fetchedSmartAlbums;
    Guarded<QString> cameraRollLocalIdentifier;
    Guarded<QString> favoritesLocalIdentifier;
    Guarded<QString> myPhotoStreamLocalIdentifier;
    Guarded<PHFetchResult<PHAsset>> myPhotoStreamFetchResult;
    Guarded<CollectionInfoDictionary> collectionInfos;
    Guarded<SmartCollectionInfoDictionary> smartCollectionInfos;
    Guarded<QString> localIdentifierShownInMapCenter;
    std::atomic<bool> collectionInfosHasKeyAssets{false};
    std::atomic<bool> skipNextRemainingTimeCalculation{false};

    // Tests replace the day used by countAppUsage and the year drawn into the
    // icon; the program leaves them unset (the current date).
    std::function<QDate()> today;

  private:
    QDate currentDate() const;

    std::mutex saveMutex_;
};

}  // namespace vorla

#pragma once
// State files that once broke the start-up load, made in code: each is small
// on disk and shares one part from many places, so that a decoder which
// copies that part at every reference makes far more than the file holds.
// The record tests check that the readers refuse them; the fuzz corpus holds
// copies (tests/model/fuzz/corpus, written by model_startup_corpus_tests).

#include "RawKeyedArchive.h"

#include "model/ImageInfo.h"
#include "model/ImageInfoStorage.h"
#include "model/ImageSelectionStorage.h"
#include "model/MapArchive.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace vorla::test::hostile {

// "images.archive": one record, and a sorted map of `rows` rows that are all
// the same row array of `columns` references to that record.
inline QByteArray sharedRowMap(int rows, int columns) {
    RawKeyedArchive a;
    const auto key = a.string("A");
    const auto record = a.object(ImageInfo::className, {});
    const auto row = a.array(std::vector<RawKeyedArchive::Index>(columns, record));
    const auto places = a.array(std::vector<RawKeyedArchive::Index>(rows, row));
    const auto map = a.object(MapArchive::className, {{"places", a.uid(places)}});
    const auto infos = a.dictionary({key}, {record});
    return a.finish(a.object(ImageInfoStorage::className,
                             {{"imageInfos", a.uid(infos)}, {"sortedMap", a.uid(map)}}));
}

// "images.archive": `records` records (under one key) that all refer to the
// same vector of `floats` values: a data object, or in the old form an array
// of one shared number.
inline QByteArray sharedVectorRecords(int records, int floats, bool oldForm) {
    RawKeyedArchive a;
    const auto key = a.string("A");
    const auto vector =
        oldForm
            ? a.array(std::vector<RawKeyedArchive::Index>(floats, a.value(a.writer().addReal(0.5))))
            : a.data(QByteArray(floats * static_cast<int>(sizeof(float)), '\x01'));
    std::vector<RawKeyedArchive::Index> keys, values;
    for (int i = 0; i < records; ++i) {
        keys.push_back(key);
        values.push_back(a.object(ImageInfo::className,
                                  {{oldForm ? "features" : "featuresData", a.uid(vector)}}));
    }
    const auto infos = a.dictionary(keys, values);
    return a.finish(a.object(ImageInfoStorage::className, {{"imageInfos", a.uid(infos)}}));
}

// "images.archive": one record whose vector is `bytes` long.
inline QByteArray shortVectorRecord(int bytes) {
    RawKeyedArchive a;
    const auto key = a.string("A");
    const auto data = a.data(QByteArray(bytes, '\x7f'));
    const auto record = a.object(ImageInfo::className, {{"featuresData", a.uid(data)}});
    const auto infos = a.dictionary({key}, {record});
    return a.finish(a.object(ImageInfoStorage::className, {{"imageInfos", a.uid(infos)}}));
}

// "selection.archive": `searches` search records that all list the same
// array of `photos` references to one identifier.
inline QByteArray sharedPhotoSearches(int searches, int photos) {
    RawKeyedArchive a;
    const auto id = a.string("P/L0/001");
    const auto list = a.array(std::vector<RawKeyedArchive::Index>(photos, id));
    const auto type = a.value(a.writer().addInteger(0));
    std::vector<RawKeyedArchive::Index> keys, values;
    for (int i = 0; i < searches; ++i) {
        keys.push_back(type);
        values.push_back(a.object(SmartCollectionInfo::className,
                                  {{"type", a.writer().addInteger(0)}, {"photos", a.uid(list)}}));
    }
    const auto smart = a.dictionary(keys, values);
    return a.finish(
        a.object(ImageSelectionStorage::className, {{"smartCollectionInfos", a.uid(smart)}}));
}

// "selection.archive": `selections` selection objects (where year records
// belong) that all refer to the same album dictionary of `albums` entries.
inline QByteArray sharedAlbumSelections(int selections, int albums) {
    RawKeyedArchive a;
    std::vector<RawKeyedArchive::Index> albumKeys, albumValues;
    const auto album = a.object(CollectionInfo::className, {});
    for (int i = 0; i < albums; ++i) {
        albumKeys.push_back(a.string(QStringLiteral("C%1").arg(i)));
        albumValues.push_back(album);
    }
    const auto collections = a.dictionary(albumKeys, albumValues);
    std::vector<RawKeyedArchive::Index> keys, values;
    for (int i = 0; i < selections; ++i) {
        keys.push_back(a.value(a.writer().addInteger(i)));
        values.push_back(
            a.object(ImageSelectionStorage::className, {{"collectionInfos", a.uid(collections)}}));
    }
    const auto years = a.dictionary(keys, values);
    return a.finish(a.object(ImageSelectionStorage::className, {{"yearInfos", a.uid(years)}}));
}

// "selection.archive" that holds an image storage without records, where an
// album and the map-centre identifier belong.
inline QByteArray selectionWithImageStorage() {
    RawKeyedArchive a;
    const auto empty = a.dictionary({}, {});
    const auto storage = a.object(ImageInfoStorage::className, {{"imageInfos", a.uid(empty)}});
    const auto albums = a.dictionary({a.string("album")}, {storage});
    return a.finish(a.object(
        ImageSelectionStorage::className,
        {{"collectionInfos", a.uid(albums)}, {"localIdentifierShownInMapCenter", a.uid(storage)}}));
}

// "history.plist" whose `items` entries are all one text of `length`
// characters.
inline QByteArray sharedTextHistory(int items, int length) {
    BinaryPropertyListWriter w;
    const auto text = w.addString(QString(length, QLatin1Char('x')));
    const std::vector<BinaryPropertyListWriter::Ref> refs(static_cast<std::size_t>(items), text);
    const std::array<BinaryPropertyListWriter::Ref, 2> keys{w.addAsciiString("items"),
                                                            w.addAsciiString("nextIndex")};
    const std::array<BinaryPropertyListWriter::Ref, 2> values{w.addArray(refs), w.addInteger(0)};
    return w.finish(w.addDictionary(keys, values));
}

}  // namespace vorla::test::hostile

#pragma once
// The grid's selection: which photos are selected, the texts that count them,
// the rules of the toolbar's buttons, and the Shift+click range. Main thread
// only (the selection belongs to one screen); the free functions are pure.
//
// - selectionText: "Select Items", "1 Photo Selected", "%d Items Selected",
//   the delete question and the removal note, by the numbers of selected
//   photos and videos (every asset that is no video counts as a photo);
//   localised, "%d" filled with the count.
// - gridToolbarButtons: export for 1 to 1000 selected, add for at least one,
//   delete for at least one when the shown album allows removing or every
//   selected asset may be deleted (asked only when the album does not allow
//   it), search for 1 to 100 when the grid offers it.
// - GridSelection: the selected assets by local identifier, with the index of
//   the last photo clicked as the anchor of a Shift+click range. A range
//   selects every photo from the anchor to the clicked one (both included)
//   and keeps what was selected before; without an anchor it is one click.

#include "platform/photos/PHAsset.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace vorla {

enum class SelectionTextKind { selectionTitle = 0, deleteQuestion = 1, removeNote = 2 };

QString selectionText(SelectionTextKind kind, qsizetype photoCount, qsizetype videoCount);

struct GridToolbarButtons {
    bool exportEnabled = false;
    bool addToEnabled = false;
    bool deleteEnabled = false;
    bool searchEnabled = false;
};

inline constexpr qsizetype maxExportItems = 1000;
inline constexpr qsizetype maxSearchItems = 100;

GridToolbarButtons gridToolbarButtons(qsizetype selectedCount, bool albumAllowsRemoving,
                                      const std::function<bool()>& canDeleteSelectedAssets,
                                      bool allowSimilaritySearch);

class GridSelection {
  public:
    bool contains(const PHAsset& asset) const {
        return selected_.contains(asset.localIdentifier());
    }
    qsizetype count() const { return selected_.size(); }
    bool isEmpty() const { return selected_.isEmpty(); }
    QVector<PHAsset> assets() const { return selected_.values().toVector(); }
    // The selected assets in the order of `photos`.
    QVector<PHAsset> inOrderOf(const QVector<PHAsset>& photos) const;
    qsizetype videoCount() const;
    qsizetype photoCount() const { return count() - videoCount(); }
    QString text(SelectionTextKind kind) const {
        return selectionText(kind, photoCount(), videoCount());
    }
    // "Deselect All" rather than "Select All": every photo is selected (0 of
    // 0 included).
    bool allSelected(qsizetype photoCount) const { return count() == photoCount; }

    // A click on the photo at `index`: selects it when it was not, else
    // deselects it; it becomes the anchor. Answers whether it is selected now.
    bool toggle(const PHAsset& asset, qsizetype index);
    // A Shift+click on `index` of `photos`: the indices whose state changed.
    QVector<qsizetype> extendTo(qsizetype index, const QVector<PHAsset>& photos);
    void selectAll(const QVector<PHAsset>& photos);
    void set(const QVector<PHAsset>& assets);
    void clear();
    // Drops the assets not in `photos` (after a reload) and the anchor.
    void keepOnly(const QVector<PHAsset>& photos);

  private:
    QHash<QString, PHAsset> selected_;
    std::optional<qsizetype> anchor_;
};

}  // namespace vorla

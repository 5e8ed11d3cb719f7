#pragma once
// A place in a sectioned list: a section and a row (an item in a collection
// view). `PHNotFound` as the row names the section's header where a call says
// so.

#include <QtGlobal>

#include <compare>

namespace vorla {

struct IndexPath {
    qint64 section = 0;
    qint64 row = 0;

    static IndexPath forItem(qint64 item, qint64 section) { return {section, item}; }
    static IndexPath forRow(qint64 row, qint64 section) { return {section, row}; }
    qint64 item() const { return row; }

    auto operator<=>(const IndexPath&) const = default;
};

}  // namespace vorla

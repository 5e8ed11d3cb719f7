#pragma once
// Where the sections, headers, rows and footers of a table lie: one column of
// sections, each its header, its rows and its footer, from y = 0. A section
// whose rows all have one height keeps only that height; others keep the tops
// of their rows. Heights that are negative, non-finite or below a hundredth of
// a point take no room.
//
// Main thread only.

#include "platform/ui/IndexPath.h"

#include <functional>
#include <optional>
#include <vector>

namespace vorla::internal {

class TableGeometry {
  public:
    struct Span {
        double top = 0;
        double height = 0;
        double bottom() const { return top + height; }
    };
    struct SectionSpec {
        qint64 rows = 0;
        double header = 0;
        double footer = 0;
    };

    // Measures anew: `section(s)` gives each section's counts and heights,
    // `rowHeight(path)` each row's height.
    void build(qint64 sections, const std::function<SectionSpec(qint64)>& section,
               const std::function<double(const IndexPath&)>& rowHeight);

    static double roomFor(double height);

    qint64 numberOfSections() const { return qint64(sections_.size()); }
    qint64 numberOfRows(qint64 section) const;
    bool contains(const IndexPath& path) const;
    double height() const { return height_; }

    // The whole section (header to footer), its header, its footer, a row.
    Span section(qint64 section) const;
    Span header(qint64 section) const;
    Span footer(qint64 section) const;
    Span row(const IndexPath& path) const;

    std::optional<IndexPath> rowAt(double y) const;
    // The sections that meet the rows from `top` to `bottom`.
    std::vector<qint64> sectionsBetween(double top, double bottom) const;
    // The rows that meet the rows from `top` to `bottom`, in order.
    void forEachRow(double top, double bottom,
                    const std::function<void(const IndexPath&, const Span&)>& visit) const;

  private:
    struct Section {
        qint64 rows = 0;
        double top = 0;
        double header = 0;
        double footer = 0;
        double rowsHeight = 0;
        bool uniform = true;
        double rowHeight = 0;
        std::vector<double> rowTops;  // from the first row's top, when not uniform
    };
    qint64 rowIndexAt(const Section& section, double y) const;
    double rowTop(const Section& section, qint64 row) const;
    double rowHeightOf(const Section& section, qint64 row) const;

    std::vector<Section> sections_;
    double height_ = 0;
};

}  // namespace vorla::internal

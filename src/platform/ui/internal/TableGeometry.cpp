/*
 * Stacks a table's sections from top to bottom, each as header, rows and footer, and answers where
 * a part lies and what lies at a given y. build() asks for the heights and stores the results; the
 * other methods only read them, so it has to run again when a height or count changes. Section
 * tops are absolute, while row tops count from the section's first row. A section whose rows share
 * one height keeps just that height; others keep a list of tops.
 */
#include "platform/ui/internal/TableGeometry.h"

#include <algorithm>
#include <cmath>

namespace vorla::internal {

// Negative, infinite and NaN heights become 0 as well, so tops never decrease, which the binary
// searches below rely on.
double TableGeometry::roomFor(double height) {
    // Tables ask for the smallest positive number where they want a header
    // to take no room at all; it must not become a pixel.
    return std::isfinite(height) && height >= 0.01 ? height : 0;
}

// Calls rowHeight once for each row of each section, so its cost grows with the whole table.
// Negative counts are taken as 0.
void TableGeometry::build(qint64 sections, const std::function<SectionSpec(qint64)>& section,
                          const std::function<double(const IndexPath&)>& rowHeight) {
    sections_.clear();
    double y = 0;
    for (qint64 s = 0; s < std::max<qint64>(0, sections); ++s) {
        SectionSpec spec = section(s);
        Section entry;
        entry.rows = std::max<qint64>(0, spec.rows);
        entry.top = y;
        entry.header = roomFor(spec.header);
        entry.footer = roomFor(spec.footer);
        double first = entry.rows > 0 ? roomFor(rowHeight(IndexPath{s, 0})) : 0;
        entry.rowHeight = first;
        double sum = 0;
        for (qint64 r = 0; r < entry.rows; ++r) {
            double h = r == 0 ? first : roomFor(rowHeight(IndexPath{s, r}));
            // The first row that differs ends the uniform state, and the tops of the rows before
            // it are filled in. Heights 44, 44, 60 give 0 and 44 here, then 88 for the row itself.
            if (h != first && entry.uniform) {
                entry.uniform = false;
                entry.rowTops.reserve(std::size_t(entry.rows) + 1);
                for (qint64 i = 0; i < r; ++i)
                    entry.rowTops.push_back(double(i) * first);
            }
            if (!entry.uniform)
                entry.rowTops.push_back(sum);
            sum += h;
        }
        // One closing entry, the end of the last row, makes the list rows + 1 long: 0, 44, 88,
        // 148. rowHeightOf() needs it for the last row.
        if (!entry.uniform)
            entry.rowTops.push_back(sum);
        entry.rowsHeight = sum;
        y += entry.header + sum + entry.footer;
        sections_.push_back(std::move(entry));
    }
    height_ = y;
}

qint64 TableGeometry::numberOfRows(qint64 section) const {
    if (section < 0 || section >= numberOfSections())
        return 0;
    return sections_[std::size_t(section)].rows;
}

// The section is checked before it is used as an index, so the order of the tests matters.
bool TableGeometry::contains(const IndexPath& path) const {
    return path.section >= 0 && path.section < numberOfSections() && path.row >= 0 &&
           path.row < sections_[std::size_t(path.section)].rows;
}

// A section out of range gives an empty span, here and in header() and footer().
TableGeometry::Span TableGeometry::section(qint64 s) const {
    if (s < 0 || s >= numberOfSections())
        return {};
    const Section& entry = sections_[std::size_t(s)];
    return {entry.top, entry.header + entry.rowsHeight + entry.footer};
}

TableGeometry::Span TableGeometry::header(qint64 s) const {
    if (s < 0 || s >= numberOfSections())
        return {};
    const Section& entry = sections_[std::size_t(s)];
    return {entry.top, entry.header};
}

TableGeometry::Span TableGeometry::footer(qint64 s) const {
    if (s < 0 || s >= numberOfSections())
        return {};
    const Section& entry = sections_[std::size_t(s)];
    return {entry.top + entry.header + entry.rowsHeight, entry.footer};
}

// Does not check the row; callers pass one that exists.
double TableGeometry::rowTop(const Section& section, qint64 row) const {
    return section.uniform ? double(row) * section.rowHeight : section.rowTops[std::size_t(row)];
}

double TableGeometry::rowHeightOf(const Section& section, qint64 row) const {
    if (section.uniform)
        return section.rowHeight;
    return section.rowTops[std::size_t(row) + 1] - section.rowTops[std::size_t(row)];
}

TableGeometry::Span TableGeometry::row(const IndexPath& path) const {
    if (!contains(path))
        return {};
    const Section& entry = sections_[std::size_t(path.section)];
    return {entry.top + entry.header + rowTop(entry, path.row), rowHeightOf(entry, path.row)};
}

// The row of `section` at `y` (relative to its first row), clamped.
qint64 TableGeometry::rowIndexAt(const Section& section, double y) const {
    if (section.rows == 0)
        return 0;
    if (section.uniform) {
        if (section.rowHeight <= 0)
            return 0;
        // Limited as a double first, since converting one beyond the range of qint64 is undefined.
        // With rows of 44, y = 100 gives row 2 and y = -5 gives -1, then 0.
        double index = std::floor(y / section.rowHeight);
        return std::clamp(qint64(std::clamp(index, -1.0, 9e15)), qint64(0), section.rows - 1);
    }
    // Leaves out the closing entry, so a y past the end finds the last row.
    auto end = section.rowTops.end() - 1;
    // Finds the first top beyond y; the row before it holds y. With tops 0, 44, 88, y = 44 gives
    // row 1. Where rows without height share a top, the last row at that top wins.
    auto after = std::upper_bound(section.rowTops.begin(), end, y);
    if (after == section.rowTops.begin())
        return 0;
    return std::min<qint64>(qint64(after - section.rowTops.begin()) - 1, section.rows - 1);
}

// A row owns its top edge but not its bottom one, so a y on the border belongs to the lower row.
// Headers and footers give no row.
std::optional<IndexPath> TableGeometry::rowAt(double y) const {
    for (qint64 s = 0; s < numberOfSections(); ++s) {
        const Section& entry = sections_[std::size_t(s)];
        double first = entry.top + entry.header;
        if (entry.rows == 0 || y < first || y >= first + entry.rowsHeight)
            continue;
        return IndexPath{s, rowIndexAt(entry, y - first)};
    }
    return std::nullopt;
}

std::vector<qint64> TableGeometry::sectionsBetween(double top, double bottom) const {
    std::vector<qint64> found;
    // Finds the first section that starts below `top`, then steps back one, as the section before
    // it may reach into the range.
    auto first = std::upper_bound(sections_.begin(), sections_.end(), top,
                                  [](double value, const Section& s) { return value < s.top; });
    qint64 s = first == sections_.begin() ? 0 : qint64(first - sections_.begin()) - 1;
    for (; s < numberOfSections(); ++s) {
        Span span = section(s);
        if (span.top > bottom)
            break;
        // Both ends count, so a section that only touches the range is included.
        if (span.bottom() >= top)
            found.push_back(s);
    }
    return found;
}

void TableGeometry::forEachRow(
    double top, double bottom,
    const std::function<void(const IndexPath&, const Span&)>& visit) const {
    for (qint64 s : sectionsBetween(top, bottom)) {
        const Section& entry = sections_[std::size_t(s)];
        if (entry.rows == 0)
            continue;
        double first = entry.top + entry.header;
        // If `top` lies in the header, the clamped index starts at row 0; if it lies in the
        // footer, it starts at the last row, which the test below then drops.
        for (qint64 r = rowIndexAt(entry, top - first); r < entry.rows; ++r) {
            Span span{first + rowTop(entry, r), rowHeightOf(entry, r)};
            // Leaves only this section's rows. A row that starts exactly at `bottom` is still
            // visited, while one that ends exactly at `top` is not.
            if (span.top > bottom)
                break;
            // A row without height shows nothing and gets no cell.
            if (span.height > 0 && span.bottom() > top)
                visit(IndexPath{s, r}, span);
        }
    }
}

}  // namespace vorla::internal

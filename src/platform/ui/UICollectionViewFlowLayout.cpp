/*
 * Breaks the items of each section into lines, then answers where an item lies and which items
 * meet a range of rows. `prepare` must run before the queries; it leaves one `Section` per section
 * and, where sizes differ, `Line` records in one vector shared by the sections. The small line
 * helpers hide which of the two forms a section has, `visitLine` turns a line into item frames,
 * and the frame and hit queries are built on these.
 */
#include "platform/ui/UICollectionViewFlowLayout.h"

#include "platform/ui/UICollectionView.h"

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

// Lines are filled by sums of doubles; widths that fit exactly must not fall
// out to the next line by a rounding error.
constexpr double fitSlack = 1e-7;

// A NaN fails the finite test, so it becomes 0 as well and can't spread through the sums in
// `prepare`.
double sane(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

QSizeF sane(const QSizeF& size) {
    return {sane(size.width()), sane(size.height())};
}

QMarginsF sane(const QMarginsF& m) {
    return {sane(m.left()), sane(m.top()), sane(m.right()), sane(m.bottom())};
}

}  // namespace

void UICollectionViewFlowLayout::setSectionInset(const QMarginsF& inset) {
    sectionInset_ = sane(inset);
    invalidateLayout();
}

// Only marks the records stale; they stay readable until the next `prepare`. Before the first
// `prepare` there is no view to notify.
void UICollectionViewFlowLayout::invalidateLayout() {
    valid_ = false;
    if (collectionView_ != nullptr)
        collectionView_->setNeedsLayout();
}

// Usable only once `prepare` has set `collectionView_`. It asks the delegate every time, so a
// delegate must give an item the same size until the layout is invalidated, or `visitLine` places
// items in lines that were broken for other sizes. The cast is needed because the delegate takes
// the layout non-const.
QSizeF UICollectionViewFlowLayout::sizeOf(const IndexPath& indexPath) const {
    auto* delegate = dynamic_cast<UICollectionViewDelegateFlowLayout*>(collectionView_->delegate());
    if (delegate == nullptr)
        return itemSize_;
    return sane(delegate->sizeForItemAt(*collectionView_,
                                        const_cast<UICollectionViewFlowLayout&>(*this), indexPath));
}

void UICollectionViewFlowLayout::prepare(UICollectionView& collectionView) {
    collectionView_ = &collectionView;
    width_ = collectionView.bounds().width();
    sections_.clear();
    lines_.clear();
    auto* delegate = dynamic_cast<UICollectionViewDelegateFlowLayout*>(collectionView.delegate());
    qint64 sectionCount = collectionView.numberOfSections();
    double y = 0;
    for (qint64 s = 0; s < sectionCount; ++s) {
        Section section;
        section.items = collectionView.numberOfItemsInSection(s);
        section.top = y;
        section.inset = delegate != nullptr
                            ? sane(delegate->insetForSectionAt(collectionView, *this, s))
                            : sectionInset_;
        section.lineSpacing =
            delegate != nullptr
                ? sane(delegate->minimumLineSpacingForSectionAt(collectionView, *this, s))
                : lineSpacing_;
        section.interitemSpacing =
            delegate != nullptr
                ? sane(delegate->minimumInteritemSpacingForSectionAt(collectionView, *this, s))
                : interitemSpacing_;
        // An empty section takes no height, not even its insets, but is still recorded so that
        // indices into `sections_` match section numbers.
        if (section.items == 0) {
            section.bottom = y;
            sections_.push_back(section);
            continue;
        }
        double available = width_ - section.inset.left() - section.inset.right();
        // One pass over the sizes: lines are recorded as they fill, and
        // dropped again when every item turned out to have one size.
        section.firstLine = lines_.size();
        QSizeF first = sizeOf(IndexPath{s, 0});
        section.size = first;
        double lineStart = y + section.inset.top();
        double x = 0;
        double lineHeight = 0;
        bool lineEmpty = true;
        // With 300 available, items 50 wide and a spacing of 10 reach 50, 110, 170, 230 and 290;
        // the sixth would need 350 and starts a new line. With 12 items the lines start at items
        // 0, 5 and 10.
        for (qint64 i = 0; i < section.items; ++i) {
            QSizeF size = i == 0 ? first : sizeOf(IndexPath{s, i});
            if (size != first)
                section.uniform = false;
            // The first item of a line is placed without the width test, so an item wider than the
            // line, or a negative `available`, still yields a line of one item and the loop moves
            // on.
            double needed = lineEmpty ? size.width() : x + section.interitemSpacing + size.width();
            if (!lineEmpty && needed > available + fitSlack) {
                lineStart += lineHeight + section.lineSpacing;
                lineEmpty = true;
                needed = size.width();
            }
            if (lineEmpty) {
                lines_.push_back(Line{i, lineStart, 0});
                lineHeight = 0;
                lineEmpty = false;
            }
            x = needed;
            lineHeight = std::max(lineHeight, size.height());
            lines_.back().height = lineHeight;
        }
        section.lines = qint64(lines_.size() - section.firstLine);
        section.bottom = lineStart + lineHeight + section.inset.bottom();
        if (section.uniform) {
            // The second line's first item equals the number of items in the first line, 5 in the
            // example above; a single line holds them all. The records dropped next are the last
            // ones in `lines_`, so earlier sections keep their indices.
            section.perLine =
                section.lines > 1 ? lines_[section.firstLine + 1].firstItem : section.items;
            lines_.resize(section.firstLine);
        }
        y = section.bottom;
        sections_.push_back(section);
    }
    contentSize_ = QSizeF(width_, y);
    valid_ = true;
}

qint64 UICollectionViewFlowLayout::numberOfLines(qint64 section) const {
    if (section < 0 || section >= qint64(sections_.size()))
        return 0;
    return sections_[std::size_t(section)].lines;
}

double UICollectionViewFlowLayout::lineTop(const Section& section, qint64 line) const {
    if (section.uniform)
        return section.top + section.inset.top() +
               double(line) * (section.size.height() + section.lineSpacing);
    return lines_[section.firstLine + std::size_t(line)].top;
}

double UICollectionViewFlowLayout::lineHeight(const Section& section, qint64 line) const {
    if (section.uniform)
        return section.size.height();
    return lines_[section.firstLine + std::size_t(line)].height;
}

qint64 UICollectionViewFlowLayout::lineFirstItem(const Section& section, qint64 line) const {
    if (section.uniform)
        return line * section.perLine;
    return lines_[section.firstLine + std::size_t(line)].firstItem;
}

qint64 UICollectionViewFlowLayout::lineEndItem(const Section& section, qint64 line) const {
    if (line + 1 >= section.lines)
        return section.items;
    return lineFirstItem(section, line + 1);
}

// The line whose extent (with the spacing below it) holds `y`, clamped to the
// section's lines.
qint64 UICollectionViewFlowLayout::lineAt(const Section& section, double y) const {
    if (section.lines == 0)
        return 0;
    if (section.uniform) {
        double pitch = section.size.height() + section.lineSpacing;
        if (pitch <= 0)
            return 0;
        double line = std::floor((y - section.top - section.inset.top()) / pitch);
        return std::clamp(qint64(std::clamp(line, -1.0, 9e15)), qint64(0), section.lines - 1);
    }
    auto begin = lines_.begin() + std::ptrdiff_t(section.firstLine);
    auto end = begin + std::ptrdiff_t(section.lines);
    // Finds the first line that starts below `y`; the one before it is wanted. If there is none
    // before it, `y` lies above the first line.
    auto after = std::upper_bound(begin, end, y,
                                  [](double value, const Line& line) { return value < line.top; });
    if (after == begin)
        return 0;
    return qint64(after - begin) - 1;
}

void UICollectionViewFlowLayout::visitLine(
    qint64 sectionIndex, qint64 line,
    const std::function<void(const IndexPath&, const QRectF&)>& visit) const {
    const Section& section = sections_[std::size_t(sectionIndex)];
    double top = lineTop(section, line);
    double height = lineHeight(section, line);
    double x = section.inset.left();
    qint64 end = lineEndItem(section, line);
    for (qint64 i = lineFirstItem(section, line); i < end; ++i) {
        IndexPath path{sectionIndex, i};
        QSizeF size = section.uniform ? section.size : sizeOf(path);
        visit(path, QRectF(x, top + (height - size.height()) / 2, size.width(), size.height()));
        x += size.width() + section.interitemSpacing;
    }
}

void UICollectionViewFlowLayout::forEachItem(
    double top, double bottom, int extraLines,
    const std::function<void(const IndexPath&, const QRectF&)>& visit) const {
    // The lines of all sections, in order, as one sequence; `extraLines` more
    // on each side of those that meet the rows, across section borders.
    struct Place {
        qint64 section;
        qint64 line;
    };
    std::vector<Place> wanted;
    for (qint64 s = 0; s < qint64(sections_.size()); ++s) {
        const Section& section = sections_[std::size_t(s)];
        if (section.lines == 0 || section.bottom < top || section.top > bottom)
            continue;
        qint64 first = lineAt(section, top);
        // `lineAt` counts the spacing to the line above it, so a line that ends before `top` is
        // skipped. If both rows lie in the same gap, `first` passes `last` and the section adds
        // nothing.
        if (lineTop(section, first) + lineHeight(section, first) < top && first + 1 < section.lines)
            ++first;
        qint64 last = lineAt(section, bottom);
        for (qint64 l = first; l <= last; ++l)
            wanted.push_back({s, l});
    }
    // Steps over sections without lines, so the extra line can come from a section further up.
    auto previous = [this](Place p) -> std::optional<Place> {
        if (p.line > 0)
            return Place{p.section, p.line - 1};
        for (qint64 s = p.section - 1; s >= 0; --s)
            if (sections_[std::size_t(s)].lines > 0)
                return Place{s, sections_[std::size_t(s)].lines - 1};
        return std::nullopt;
    };
    auto next = [this](Place p) -> std::optional<Place> {
        if (p.line + 1 < sections_[std::size_t(p.section)].lines)
            return Place{p.section, p.line + 1};
        for (qint64 s = p.section + 1; s < qint64(sections_.size()); ++s)
            if (sections_[std::size_t(s)].lines > 0)
                return Place{s, 0};
        return std::nullopt;
    };
    if (wanted.empty())
        return;
    std::vector<Place> before;
    Place at = wanted.front();
    for (int i = 0; i < extraLines; ++i) {
        auto p = previous(at);
        if (!p)
            break;
        before.push_back(*p);
        at = *p;
    }
    for (auto it = before.rbegin(); it != before.rend(); ++it)
        visitLine(it->section, it->line, visit);
    for (const Place& p : wanted)
        visitLine(p.section, p.line, visit);
    at = wanted.back();
    for (int i = 0; i < extraLines; ++i) {
        auto p = next(at);
        if (!p)
            break;
        visitLine(p->section, p->line, visit);
        at = *p;
    }
}

std::optional<QRectF> UICollectionViewFlowLayout::frameForItem(const IndexPath& indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= qint64(sections_.size()))
        return std::nullopt;
    const Section& section = sections_[std::size_t(indexPath.section)];
    if (indexPath.row < 0 || indexPath.row >= section.items)
        return std::nullopt;
    qint64 line = 0;
    if (section.uniform) {
        line = indexPath.row / std::max<qint64>(1, section.perLine);
    } else {
        auto begin = lines_.begin() + std::ptrdiff_t(section.firstLine);
        auto end = begin + std::ptrdiff_t(section.lines);
        auto after = std::upper_bound(begin, end, indexPath.row, [](qint64 item, const Line& l) {
            return item < l.firstItem;
        });
        line = qint64(after - begin) - 1;
    }
    std::optional<QRectF> found;
    // No x position is stored, so the whole line is walked and the widths are summed to reach the
    // item.
    visitLine(indexPath.section, line, [&](const IndexPath& path, const QRectF& frame) {
        if (path == indexPath)
            found = frame;
    });
    return found;
}

std::optional<IndexPath> UICollectionViewFlowLayout::indexPathForItem(const QPointF& point) const {
    std::optional<IndexPath> found;
    // Both rows are the same, so only lines at that height are visited. `contains` counts the
    // edges in, so on an edge shared by two neighbours the later one wins.
    forEachItem(point.y(), point.y(), 0, [&](const IndexPath& path, const QRectF& frame) {
        if (frame.contains(point))
            found = path;
    });
    return found;
}

}  // namespace vorla

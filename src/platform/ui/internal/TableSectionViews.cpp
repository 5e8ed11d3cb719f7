/*
 * Keeps a table's section headers and footers in step with its geometry. A layout pass goes
 * through place, which first drops the views of sections that left the visible rows, then makes
 * missing ones and sets frames. Making asks the delegate for a view and falls back on the data
 * source's title; dropping undoes it by deleting an owned view, or hiding a pooled one and putting
 * it back. The two maps remember which view stands for which section between passes.
 */
#include "platform/ui/internal/TableSectionViews.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewHeaderFooterView.h"
#include "platform/ui/internal/TableGeometry.h"

#include <algorithm>
#include <set>

namespace vorla::internal {

namespace {

// Pinned headers lie over the rows (the indicators over both).
constexpr double headerZ = 10;

}  // namespace

void TableSectionViews::registerFactory(const QString& identifier, Factory factory) {
    views_.registerFactory(identifier, std::move(factory));
}

UITableViewHeaderFooterView* TableSectionViews::dequeue(const QString& identifier) {
    auto [view, made] = views_.dequeue(identifier);
    if (view == nullptr)
        return nullptr;
    // A view from the pool is still a subview of the table, because drop only hides it; showing it
    // again is enough.
    if (!made) {
        view->setHidden(false);
        return view;
    }
    // The view carries its identifier so that drop finds the right pool and make can tell a pooled
    // view from one the table must own.
    view->reuseIdentifier_ = identifier;
    table_.addSubview(view);
    return view;
}

void TableSectionViews::drop(Place& place) {
    if (place.view == nullptr)
        return;
    if (place.owned) {
        delete place.view;
    } else {
        place.view->setHidden(true);
        // The cast holds because make leaves owned false only for views of this type: registered
        // ones and the table's own title headers.
        auto* header = static_cast<UITableViewHeaderFooterView*>(place.view);
        views_.putBack(header, header->reuseIdentifier_);
    }
    place.view = nullptr;
}

void TableSectionViews::dropAll() {
    for (auto* places : {&headers_, &footers_}) {
        for (auto& [section, place] : *places)
            drop(place);
        places->clear();
    }
}

UIView* TableSectionViews::header(qint64 section) const {
    auto found = headers_.find(section);
    return found != headers_.end() ? found->second.view : nullptr;
}

UIView* TableSectionViews::make(qint64 section, bool header, bool& owned) {
    owned = false;
    UITableViewDelegate* delegate = table_.delegate();
    UIView* view = nullptr;
    if (delegate != nullptr)
        view = header ? delegate->viewForHeaderInSection(table_, section)
                      : delegate->viewForFooterInSection(table_, section);
    if (view != nullptr) {
        auto* pooled = dynamic_cast<UITableViewHeaderFooterView*>(view);
        // Owned are views of another type and those whose identifier has no factory: no pool would
        // take them back.
        owned = pooled == nullptr || !views_.isRegistered(pooled->reuseIdentifier_);
        if (view->superview() != &table_)
            table_.addSubview(view);
        return view;
    }
    UITableViewDataSource* source = table_.dataSource();
    if (source == nullptr)
        return nullptr;
    QString title = header ? source->titleForHeaderInSection(table_, section)
                           : source->titleForFooterInSection(table_, section);
    if (title.isEmpty())
        return nullptr;
    // The table's own title headers wait in the pool without an identifier.
    UITableViewHeaderFooterView* titled = views_.takeWaiting(QString());
    if (titled != nullptr) {
        titled->setHidden(false);
    } else {
        titled = new UITableViewHeaderFooterView;
        table_.addSubview(titled);
    }
    titled->textLabel()->setText(title);
    return titled;
}

void TableSectionViews::place(const TableGeometry& geometry, const QRectF& visible, double pinTop,
                              bool grouped) {
    std::vector<qint64> sections = geometry.sectionsBetween(visible.top(), visible.bottom());
    std::set<qint64> shown(sections.begin(), sections.end());
    // Dropping comes before making, so a view that just scrolled out can serve a section that
    // scrolls in during the same pass.
    for (auto* places : {&headers_, &footers_}) {
        for (auto it = places->begin(); it != places->end();) {
            if (shown.count(it->first) == 0) {
                drop(it->second);
                it = places->erase(it);
            } else {
                ++it;
            }
        }
    }
    auto put = [&](std::map<qint64, Place>& places, qint64 s, bool header) {
        TableGeometry::Span span = header ? geometry.header(s) : geometry.footer(s);
        auto found = places.find(s);
        if (span.height <= 0) {
            if (found != places.end()) {
                drop(found->second);
                places.erase(found);
            }
            return;
        }
        if (found == places.end()) {
            Place made;
            made.view = make(s, header, made.owned);
            // Nothing is remembered for a section without a view, so the delegate and data source
            // are asked again on the next pass.
            if (made.view == nullptr)
                return;
            made.view->layer()->setZPosition(headerZ);
            found = places.emplace(s, made).first;
        }
        double top = span.top;
        bool pinned = header && !grouped;
        if (pinned) {
            TableGeometry::Span whole = geometry.section(s);
            // With a header 30 high at 100 and a section ending at 400, a pinTop of 50 gives 100,
            // 250 gives 250, and 390 gives 370, where the section's end pushes it up. The max
            // keeps the upper bound from falling below the lower one, which std::clamp requires.
            top = std::clamp(pinTop, span.top, std::max(span.top, whole.bottom() - span.height));
        }
        if (auto* view = dynamic_cast<UITableViewHeaderFooterView*>(found->second.view))
            view->setTableStyle(grouped, pinned);
        found->second.view->setFrame(QRectF(0, top, visible.width(), span.height));
    };
    for (qint64 s : sections) {
        put(headers_, s, true);
        put(footers_, s, false);
    }
}

}  // namespace vorla::internal

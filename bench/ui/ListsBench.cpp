// Frame times of the scrolling views, each frame painted once and flushed as
// the event loop paints it (bench/support/BenchFrames.h), in a 1920 x 1080
// pixel window:
// - a collection view of 100,000 items (100-point cells with a thumbnail, a
//   label and a badge, beside the same with empty cells) scrolled at 3,000
//   points per second (50 points a frame at 60 frames per second), with the
//   most cells alive at once against the visible lines plus two, the resident
//   memory before and after a full scroll, and `reloadData`;
// - a table of 5,000 rows of 66 points in three sections with pinned headers,
//   scrolled the same way, and the frames while a row fades out;
// - a picker of 10,000 rows: opening it (made, filled, laid out and painted
//   once) and its frames while it scrolls.
// Medians and 95th percentiles in milliseconds, and frames per second of the
// median.
//
// Usage: ui_lists_bench [--scale S] [--frames N]
// Without --scale it runs at scale 1 and then again (a new process) at scale
// 2, where the window is 960 x 540 points.
// One core, under Xvfb: xvfb-run -s "-screen 0 1920x1080x24" taskset -c 2 ui_lists_bench

#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewport.h"

#include "BenchFrames.h"
#include "BenchGoals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace vorla;

// The window is fixed in pixels, and Stage divides by the scale to get points, so runs at
// different scales paint the same number of pixels.
constexpr int pixelWidth = 1920;
constexpr int pixelHeight = 1080;
// The step is fixed per frame, not taken from elapsed time, so a slow machine scrolls the same
// distance through the same cells as a fast one and the frame times stay comparable.
constexpr double pointsPerFrame = 3000.0 / 60;

// In milliseconds. Both stay 0 for an empty set of samples, which the callers turn into 0 frames
// per second instead of dividing by it.
struct Figures {
    double median = 0;
    double p95 = 0;
};

// Takes its samples by value because it sorts them.
Figures summarise(std::vector<double> ms) {
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    // Both figures are real samples, with no interpolation. For 600 samples they are the sorted
    // entries 300 and 570; for 20 samples the 95th percentile is entry 19, which is the slowest
    // one, and for 10 it is entry 9, again the slowest.
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

void print(const char* what, const Figures& f) {
    std::printf("  %-46s median %6.2f ms (%6.1f fps), 95th percentile %6.2f ms\n", what, f.median,
                f.median > 0 ? 1000 / f.median : 0, f.p95);
    // Flushed line by line so that results show while the later, longer runs are still going, even
    // when the output is a pipe.
    std::fflush(stdout);
}

// The second number of statm is the resident size in pages, hence the page size in the product. If
// the file cannot be opened, the result is 0.
double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A shown viewport of the window's size in points.
struct Stage {
    std::unique_ptr<UIViewport> viewport;
    QSizeF points;

    explicit Stage(double scale) {
        viewport = std::make_unique<UIViewport>(UIViewport::Kind::raster);
        // At scale 2 this gives 960 x 540 points, which Qt's scale factor, set in main before the
        // application exists, turns back into 1920 x 1080 pixels. The scale passed here must be
        // that same factor.
        points = QSizeF(pixelWidth / scale, pixelHeight / scale);
        viewport->resize(points.toSize());
        frames = std::make_unique<bench::FramePainter>(*viewport->viewport());
        viewport->show();
        // The event loop paints a window only once it is exposed, so the constructor pumps events
        // until then. After 5 seconds it goes on regardless, so a display that never exposes the
        // window does not hang the run.
        QElapsedTimer waited;
        waited.start();
        while ((viewport->windowHandle() == nullptr || !viewport->windowHandle()->isExposed()) &&
               waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    UIView* root() const { return viewport->rootView(); }
    // One frame, painted once and flushed, in milliseconds.
    double frame(const std::function<void()>& change) {
        // The clock starts before the change, so work done inside the change, such as making views
        // or moving the offset, counts towards the frame along with the paint. An empty change
        // still gives a painted frame, because FramePainter repaints when nothing asked for it.
        QElapsedTimer timer;
        timer.start();
        change();
        frames->paint();
        return double(timer.nsecsElapsed()) / 1e6;
    }
    // Holds a reference to the viewport's inner widget. Declared after `viewport` so that it is
    // destroyed first; keep that order.
    std::unique_ptr<bench::FramePainter> frames;
};

// The side is in pixels. A new QImage of this format starts with undefined pixels, so the gradient
// must fill the whole of it.
QImage thumbnail(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor(70, 130, 180));
    gradient.setColorAt(1, QColor(240, 200, 120));
    painter.fillRect(image.rect(), gradient);
    return image;
}

class GridCell : public UICollectionViewCell {
  public:
    GridCell() {
        // The image fills the whole cell, so it is added before the label and the badge that lie
        // within its area.
        image = new UIImageView;
        image->setContentMode(UIViewContentMode::scaleAspectFill);
        image->setClipsToBounds(true);
        contentView()->addSubview(image);
        label = new UILabel;
        label->setFont(QFont(QStringLiteral("Sans"), 9));
        label->setTextColor(Qt::white);
        contentView()->addSubview(label);
        badge = new UIImageView;
        contentView()->addSubview(badge);
    }
    void layoutSubviews() override {
        // For a cell of 100 x 100 points the label gets (4, 82) with size 92 x 16, and the badge
        // (78, 4) with size 18 x 18, which leaves 4 points to its right.
        QRectF area = contentView()->bounds();
        image->setFrame(area);
        label->setFrame(QRectF(4, area.height() - 18, area.width() - 8, 16));
        badge->setFrame(QRectF(area.width() - 22, 4, 18, 18));
    }
    UIImageView* image;
    UILabel* label;
    UIImageView* badge;
};

class GridSource : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
  public:
    // The images are made once, at the pixel size they are shown at: 100 points become 200 pixels
    // at scale 2. Making them here keeps their drawing out of the frame times.
    GridSource(bool empty, double scale)
        : empty_(empty),
          thumbnail_(thumbnail(int(100 * scale))),
          badge_(thumbnail(int(18 * scale))) {}
    qint64 numberOfItemsInSection(UICollectionView&, qint64) override { return count; }
    UICollectionViewCell* cellForItemAt(UICollectionView& view, const IndexPath& path) override {
        if (empty_) {
            UICollectionViewCell* cell = view.dequeueReusableCell(QStringLiteral("Empty"), path);
            cell->setBackgroundColor(QColor(90, 90, 90));
            return cell;
        }
        // The cast holds only because benchGrid registers GridCell under "Image"; the identifier
        // and the class must change together.
        auto* cell =
            static_cast<GridCell*>(view.dequeueReusableCell(QStringLiteral("Image"), path));
        cell->image->setImage(thumbnail_);
        cell->label->setText(QStringLiteral("IMG_%1").arg(path.item(), 5, 10, QLatin1Char('0')));
        // A recycled cell still has the badge of its former item, so the items without one must
        // set a null image. Item 14 gets a badge, item 15 clears it.
        cell->badge->setImage(path.item() % 7 == 0 ? badge_ : QImage());
        return cell;
    }
    // With the spacing of 1 point below, cells repeat every 101 points. benchGrid uses that 101 to
    // work out its cell limit, so change the size, the spacings and that sum together.
    QSizeF sizeForItemAt(UICollectionView&, UICollectionViewFlowLayout&,
                         const IndexPath&) override {
        return {100, 100};
    }
    double minimumLineSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                          qint64) override {
        return 1;
    }
    double minimumInteritemSpacingForSectionAt(UICollectionView&, UICollectionViewFlowLayout&,
                                               qint64) override {
        return 1;
    }
    qint64 count = 100000;

  private:
    bool empty_;
    QImage thumbnail_;
    QImage badge_;
};

void benchGrid(Stage& stage, double scale, int frames, bool empty, bench::BenchGoals& goals) {
    // The view is given the address of this local, so the view is deleted on each way out of the
    // function, before the source goes.
    GridSource source(empty, scale);
    auto* view = new UICollectionView(QRectF(QPointF(0, 0), stage.points));
    view->registerClass<GridCell>(QStringLiteral("Image"));
    view->registerClass<UICollectionViewCell>(QStringLiteral("Empty"));
    view->setDelegate(&source);
    view->setDataSource(&source);
    stage.root()->addSubview(view);
    // The first frame, which has to create the initial cells, is left out of the samples.
    stage.frame([] {});
    std::vector<double> times;
    std::size_t most = 0;
    double y = 0;
    for (int i = 0; i < frames; ++i) {
        y += pointsPerFrame;
        times.push_back(stage.frame([&] { view->setContentOffset(QPointF(0, y)); }));
        // Read after each frame, so the maximum covers the whole scroll and not just its end.
        most = std::max(most, view->numberOfLiveCells());
    }
    // At scale 1, 1921 / 101 gives 19 cells a line; the added point is there because the last cell
    // needs no spacing after it. 1080 / 101 rounds up to 11 lines, plus one because an offset can
    // cut a line at both the top and the bottom, so 12. The limit below is then 19 x 14 = 266
    // cells.
    double perLine = std::floor((stage.points.width() + 1) / 101);
    double visibleLines = std::ceil(stage.points.height() / 101) + 1;
    const Figures figures = summarise(times);
    print(empty ? "collection view, empty cells" : "collection view, thumbnail, label, badge",
          figures);
    if (!empty) {
        goals.atLeast("100,000-item grid at 3,000 pt/s, frames a second (median)",
                      figures.median > 0 ? 1000 / figures.median : 0, 60, "fps");
        goals.below("100,000-item grid at 3,000 pt/s, 95th percentile", figures.p95, 20, "ms");
    }
    // The empty cells only show what the view itself costs beside the full ones, so this run sets
    // no goals and ends before the memory and reload measurements.
    if (empty) {
        stage.root()->subviews().back()->removeFromSuperview();
        delete view;
        return;
    }
    std::printf("  live cells at most %zu; visible lines plus two: %.0f\n", most,
                perLine * (visibleLines + 2));
    goals.atMost("live cells at most, against the visible lines plus two", double(most),
                 perLine * (visibleLines + 2), "cells");
    // A whole scroll, to the end and back, laid out without painting.
    double before = residentMegabytes();
    double end = view->maximumContentOffset().y();
    // A step of 500 points is less than the window's height at either scale (1080 or 540), so
    // successive positions overlap and no line is skipped.
    for (double offset = 0; offset <= end; offset += 500) {
        view->setContentOffset(QPointF(0, offset));
        // No events run in this loop, so the layout has to be forced at each offset for the cells
        // there to be made.
        view->layoutIfNeeded();
    }
    view->setContentOffset(QPointF(0, 0));
    stage.frame([] {});
    double after = residentMegabytes();
    std::printf("  resident memory before a full scroll %.1f MB, after %.1f MB (%+.1f MB)\n",
                before, after, after - before);
    // The difference can be negative when memory was given back, and that meets the goal.
    goals.atMost("resident memory added by a full scroll", after - before, 10, "MB");
    std::vector<double> reloads;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        view->reloadData();
        // Inside the timed part, so that layout put off by the reload is counted too. Nothing is
        // painted here.
        view->layoutIfNeeded();
        reloads.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    Figures reload = summarise(reloads);
    std::printf("  reloadData of 100,000 items (with the layout): median %.2f ms, 95th %.2f ms\n",
                reload.median, reload.p95);
    goals.below("reloadData of 100,000 items (median)", reload.median, 10, "ms");
    view->removeFromSuperview();
    delete view;
}

class TableSource : public UITableViewDataSource, public UITableViewDelegate {
  public:
    qint64 numberOfSections(UITableView&) override { return 3; }
    qint64 numberOfRowsInSection(UITableView&, qint64 s) override { return rows[std::size_t(s)]; }
    UITableViewCell* cellForRowAt(UITableView& table, const IndexPath& path) override {
        // "Row" must be registered before the table asks for cells; benchTable does so with a
        // factory, because the cell's style is a constructor argument.
        UITableViewCell* cell = table.dequeueReusableCell(QStringLiteral("Row"), path);
        cell->textLabel()->setText(QStringLiteral("Album %1").arg(path.row));
        cell->detailTextLabel()->setText(QStringLiteral("%1 Images").arg(path.row * 3));
        cell->imageView()->setImage(image);
        return cell;
    }
    QString titleForHeaderInSection(UITableView&, qint64 s) override {
        return QStringLiteral("Section %1").arg(s + 1);
    }
    double heightForRowAt(UITableView&, const IndexPath&) override { return 66; }
    // Adds up to 5,000. Not constant: benchTable lowers a section's count when it deletes a row.
    std::vector<qint64> rows{1667, 1667, 1666};
    QImage image = thumbnail(132);
};

void benchTable(Stage& stage, int frames, bench::BenchGoals& goals) {
    TableSource source;
    auto* table = new UITableView(QRectF(QPointF(0, 0), stage.points));
    table->registerClass(QStringLiteral("Row"),
                         [] { return new UITableViewCell(UITableViewCellStyle::subtitle); });
    table->setDelegate(&source);
    table->setDataSource(&source);
    stage.root()->addSubview(table);
    stage.frame([] {});
    std::vector<double> times;
    double y = 0;
    for (int i = 0; i < frames; ++i) {
        y += pointsPerFrame;
        times.push_back(stage.frame([&] { table->setContentOffset(QPointF(0, y)); }));
    }
    const Figures scrolling = summarise(times);
    print("table, 5,000 rows, pinned headers", scrolling);
    goals.atLeast("5,000-row table scrolling (median)",
                  scrolling.median > 0 ? 1000 / scrolling.median : 0, 60, "fps");
    // A row fades out while the rows below move up; the frames until the
    // animation ends.
    std::vector<double> fading;
    // Each round needs at least one visible row to pick from. The default 600 frames end at 30,000
    // points, well within the 330,000 points of rows.
    for (int round = 0; round < 5; ++round) {
        auto visible = table->indexPathsForVisibleRows();
        IndexPath gone = visible[visible.size() / 2];
        // The source drops the row before the table is told, so that any count the table asks for
        // during the deletion already matches.
        --source.rows[std::size_t(gone.section)];
        table->deleteRows({gone}, UITableViewRowAnimation::fade);
        QElapsedTimer animation;
        animation.start();
        // A fixed time, not a fixed number of frames, so a faster machine adds more samples per
        // round.
        while (animation.elapsed() < 350)
            fading.push_back(stage.frame([] {}));
    }
    const Figures fade = summarise(fading);
    print("table while a row fades out", fade);
    goals.atLeast("table while a row fades out (median)", fade.median > 0 ? 1000 / fade.median : 0,
                  50, "fps");
    table->removeFromSuperview();
    delete table;
}

class PickerSource : public UIPickerViewDataSource, public UIPickerViewDelegate {
  public:
    qint64 numberOfRowsInComponent(UIPickerView&, qint64) override { return 10000; }
    double rowHeightForComponent(UIPickerView&, qint64) override { return 36; }
    QString titleForRow(UIPickerView&, qint64 row, qint64) override {
        return QStringLiteral("Album %1").arg(row);
    }
};

// Measures opening on ten new pickers, then scrolls the last of them.
void benchPicker(Stage& stage, int frames, bench::BenchGoals& goals) {
    PickerSource source;
    std::vector<double> opens;
    for (int i = 0; i < 10; ++i) {
        UIPickerView* picker = nullptr;
        opens.push_back(stage.frame([&] {
            picker = new UIPickerView(QRectF(0, 0, 320, 216));
            picker->setDelegate(&source);
            picker->setDataSource(&source);
            // Starting in the middle leaves room to scroll: 600 frames of 50 points pass about 833
            // rows of 36 points, ending near row 5,833 of 10,000.
            picker->selectRow(5000, 0, false);
            stage.root()->addSubview(picker);
        }));
        // Taken down outside the timed frame. The tenth picker stays in the window for the
        // scrolling below.
        if (i < 9) {
            picker->removeFromSuperview();
            delete picker;
        }
    }
    Figures open = summarise(opens);
    std::printf("  picker of 10,000 rows opened: median %.2f ms, 95th %.2f ms\n", open.median,
                open.p95);
    goals.below("10,000-row picker opened (median)", open.median, 50, "ms");
    // The loop's pointer is out of scope, so the picker is found as the root's last subview. That
    // relies on the earlier benchmarks having removed their own views.
    auto* picker = static_cast<UIPickerView*>(stage.root()->subviews().back());
    std::vector<double> times;
    double y = picker->contentOffset().y();
    for (int i = 0; i < frames; ++i) {
        y += pointsPerFrame;
        times.push_back(stage.frame([&] { picker->setContentOffset(QPointF(0, y)); }));
    }
    const Figures scrolling = summarise(times);
    print("picker while it scrolls", scrolling);
    goals.atLeast("10,000-row picker scrolling (median)",
                  scrolling.median > 0 ? 1000 / scrolling.median : 0, 60, "fps");
    picker->removeFromSuperview();
    delete picker;
}

}  // namespace

int main(int argc, char** argv) {
    double scale = 0;
    int frames = 600;
    // The bound makes sure that an option has a value after it; an option given last is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--scale")
            scale = std::atof(argv[i + 1]);
        if (std::string(argv[i]) == "--frames")
            frames = std::max(10, std::atoi(argv[i + 1]));
    }
    // A scale that is missing, negative or not a number leaves this true, since atof gives 0 for
    // text it cannot read.
    bool both = scale <= 0;
    if (both)
        scale = 1;
    // Qt reads this variable while the application object is built, so it must be set first. That
    // is also why the second scale needs a new process.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    QApplication application(argc, argv);
    std::printf("platform %s, scale %.0f, window %dx%d pixels, %d frames a run\n",
                qPrintable(QGuiApplication::platformName()), scale, pixelWidth, pixelHeight,
                frames);
    bench::BenchGoals goals;
    {
        // The block destroys the window before the goals are printed and before the second process
        // opens its own.
        Stage stage(scale);
        benchGrid(stage, scale, frames, true, goals);
        benchGrid(stage, scale, frames, false, goals);
        benchTable(stage, frames, goals);
        benchPicker(stage, frames, goals);
    }
    std::printf("at scale %.0f, ", scale);
    goals.print();
    // The child gets an explicit scale, so it does not start another process in turn. This call
    // waits for it and returns its exit code. Missed goals show only in the output and do not
    // change the exit code.
    if (both) {
        std::fflush(stdout);
        return QProcess::execute(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--scale"), QStringLiteral("2"),
                                  QStringLiteral("--frames"), QString::number(frames)});
    }
    return 0;
}

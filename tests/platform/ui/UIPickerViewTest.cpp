// The picker: no rows answers -1, rows selected in code tell nothing, and a
// click, the wheel (notches and pixel deltas), the keys and a drag each
// settle on a whole row in the band and tell the delegate once.
#include "platform/ui/UIPickerView.h"

#include "ListTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorla {
namespace {

class Titles : public UIPickerViewDataSource, public UIPickerViewDelegate {
  public:
    qint64 numberOfRowsInComponent(UIPickerView&, qint64) override { return count; }
    double rowHeightForComponent(UIPickerView&, qint64) override { return 36; }
    QString titleForRow(UIPickerView&, qint64 row, qint64) override {
        return QStringLiteral("Album %1").arg(row);
    }
    void didSelectRow(UIPickerView&, qint64 row, qint64 component) override {
        EXPECT_EQ(component, 0);
        selected.push_back(row);
    }
    qint64 count = 0;
    std::vector<qint64> selected;
};

class Picker : public test::ShownViewport {
  protected:
    void SetUp() override {
        ShownViewport::SetUp();
        picker = new UIPickerView(QRectF(50, 50, 300, 180));
        root()->addSubview(picker);
    }
    void TearDown() override {
        delete picker;
        ShownViewport::TearDown();
    }
    void load(qint64 count) {
        titles.count = count;
        picker->setDelegate(&titles);
        picker->setDataSource(&titles);
    }
    qint64 row() const { return picker->selectedRow(0); }
    // The offset that puts `r` in the band: the band is 180 - 36 over 2
    // below the top.
    static double offsetOf(qint64 r) { return double(r) * 36 - 72; }
    // A viewport point on row `r` (the band's row is at y = 50 + 90).
    QPointF onRow(qint64 r) const { return QPointF(200, 50 + 90 + double(r - row()) * 36); }
    // Runs the rows until they rest on a whole row: after a pixel delta that
    // left them between two, the pause (a real timer) and the glide after it.
    void settle() {
        EXPECT_TRUE(test::waitUntil([&] {
            run(50);
            return picker->glideTarget() == picker->contentOffset() && !picker->isDecelerating() &&
                   std::abs(picker->contentOffset().y() - offsetOf(row())) < 0.01;
        }));
        run(1500);
    }

    Titles titles;
    UIPickerView* picker = nullptr;
};

TEST_F(Picker, WithoutRowsNothingIsSelected) {
    load(0);
    EXPECT_EQ(row(), -1);
    picker->selectRow(0, 0, false);
    EXPECT_EQ(row(), -1);
    EXPECT_FALSE(wheel({200, 140}, {0, -120}));
    click({200, 140});
    EXPECT_FALSE(key(Qt::Key_Down));
    EXPECT_TRUE(titles.selected.empty());
}

TEST_F(Picker, RowsSetInCodeTellNothingAndBadOnesAreIgnored) {
    load(10000);
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(picker->contentOffset().y(), offsetOf(0));
    picker->selectRow(9999, 0, false);
    EXPECT_EQ(row(), 9999);
    EXPECT_EQ(picker->contentOffset().y(), offsetOf(9999));
    for (auto [r, component] : {std::pair<qint64, qint64>{-1, 0}, {10000, 0}, {3, 1}})
        picker->selectRow(r, component, false);
    EXPECT_EQ(row(), 9999);
    picker->selectRow(5, 0, true);
    run(400);
    EXPECT_EQ(row(), 5);
    // Fewer rows keep the row when they can, else the last one.
    titles.count = 3;
    picker->reloadAllComponents();
    EXPECT_EQ(row(), 2);
    EXPECT_TRUE(titles.selected.empty());
    // The band stays in the middle with its row when the picker grows.
    picker->setFrame(QRectF(50, 50, 300, 300));
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(picker->contentOffset().y(), 2 * 36 - (300 - 36) / 2.0);
}

TEST_F(Picker, AClickBringsTheRowIntoTheBand) {
    load(20);
    click(onRow(2));
    run(400);
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(picker->contentOffset().y(), offsetOf(2));
    click(onRow(1));
    run(400);
    EXPECT_EQ(row(), 1);
    click(onRow(1));  // the band's own row: no change
    run(400);
    EXPECT_EQ(titles.selected, (std::vector<qint64>{2, 1}));
}

TEST_F(Picker, WheelAndKeysMoveWholeRows) {
    load(20);
    struct Step {
        std::function<bool()> input;
        qint64 row;
    };
    const Step steps[] = {
        {[&] {
             return wheel({200, 140}, {0, -120});
         },
         1},
        {[&] {
             return wheel({200, 140}, {0, -120}) && wheel({200, 140}, {0, -120});
         },
         3},
        {[&] { return key(Qt::Key_Down); }, 4},
        {[&] { return key(Qt::Key_Up); }, 3},
        {[&] {
             return wheel({200, 140}, {}, {0, -50});
         },
         4},  // 50 points: one row and a bit
        {[&] {
             return wheel({200, 140}, {0, 120 * 5});
         },
         0},  // clamped at the first
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(step.input());
        settle();
        EXPECT_EQ(row(), step.row);
        EXPECT_EQ(picker->contentOffset().y(), offsetOf(step.row));
    }
    EXPECT_FALSE(key(Qt::Key_Up));  // at the first row
    EXPECT_FALSE(wheel({200, 140}, {0, 120}));
    EXPECT_EQ(titles.selected, (std::vector<qint64>{1, 3, 4, 3, 4, 0}));
}

TEST_F(Picker, ADragSettlesOnAWholeRow) {
    load(200);
    QPointF from(200, 200);
    press(from);
    for (int i = 1; i <= 5; ++i) {
        tick(0.01);
        move(from - QPointF(0, 20.0 * i));
    }
    release(from - QPointF(0, 100));
    run(1500);
    qint64 settled = row();
    EXPECT_GT(settled, 3);  // it flung on past the 100 points dragged
    EXPECT_EQ(picker->contentOffset().y(), offsetOf(settled));
    EXPECT_EQ(titles.selected, (std::vector<qint64>{settled}));
}

}  // namespace
}  // namespace vorla

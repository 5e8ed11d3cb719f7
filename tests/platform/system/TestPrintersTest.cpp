// A failed expectation names the values it compared: texts, geometry and the
// grid's places print as what they are, not as their bytes.

#include "mapview/MapGeometry.h"
#include "platform/ui/IndexPath.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorla {
namespace {

TEST(TestPrinters, ValuesPrintAsWhatTheyAre) {
    struct Row {
        std::string printed;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {testing::PrintToString(QString::fromUtf8("Zoë 2")), "\"Zoë 2\""},
        {testing::PrintToString(std::optional<QString>(QStringLiteral("a"))), "(\"a\")"},
        {testing::PrintToString(QStringList{QStringLiteral("a"), QStringLiteral("b")}),
         "{ \"a\", \"b\" }"},
        {testing::PrintToString(QPointF(1.5, -2)), "QPointF(1.5,-2)"},
        {testing::PrintToString(QSizeF(40, 40)), "QSizeF(40, 40)"},
        {testing::PrintToString(GridPosition{3, -1}), "(3, -1)"},
        {testing::PrintToString(GridSize{12, 10}), "12 x 10"},
        {testing::PrintToString(IndexPath{2, 7}), "[2, 7]"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.printed, row.expected);
}

}  // namespace
}  // namespace vorla

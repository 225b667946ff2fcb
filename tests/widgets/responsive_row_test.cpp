#include "widgets/responsive_row.h"

#include "widgets/vyn_text.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vyn {
namespace {

// A caption in a fixed 190 px column beside a wrapped value that takes the rest, side by side from 560 px.
struct CaptionRow {
    QWidget window;
    ResponsiveRow *row;

    CaptionRow() {
        auto *caption = new VynText(QStringLiteral("Virtualização no firmware"));
        caption->setWordWrap(true);
        caption->setFixedWidth(190);
        auto *value = new VynText(QStringLiteral("Intel VT-x com tradução de endereços em dois níveis, ativada"));
        value->setWordWrap(true);
        row = new ResponsiveRow(caption, 0, value, 1, 560, 10);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(row);
        column->addStretch(1);
    }

    // Lays the row out at `width` and waits for it to take that width's arrangement.
    void placeAt(int width) {
        window.resize(width, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->width() == width && row->isSideBySide() == (width >= 560); }));
    }
};

// The height a row answers for a width is the height it takes once placed there, whatever arrangement it
// had when asked: a parent layout keeps that answer for the width.
TEST(ResponsiveRow, TheHeightForAWidthIsThatOfTheArrangementTheWidthGets) {
    struct Case {
        int before; // width the row is laid out at first (0: never laid out)
        int asked;
    };
    for (const Case &c : {Case{0, 1200}, Case{400, 1200}, Case{1200, 400}, Case{1200, 560}, Case{560, 559}}) {
        CaptionRow shown;
        if (c.before) {
            ASSERT_NO_FATAL_FAILURE(shown.placeAt(c.before));
        }
        const int answered = shown.row->layout()->totalHeightForWidth(c.asked);
        ASSERT_NO_FATAL_FAILURE(shown.placeAt(c.asked));
        CaptionRow fresh; // asked only once it stands at the width
        ASSERT_NO_FATAL_FAILURE(fresh.placeAt(c.asked));
        EXPECT_EQ(answered, fresh.row->layout()->totalHeightForWidth(c.asked)) << c.before << " -> " << c.asked;
        EXPECT_EQ(answered, shown.row->height()) << c.before << " -> " << c.asked;
    }
}

} // namespace
} // namespace vyn

#include "ui/controls/KeptGrooveStyle.h"
#include "tests/support/windows/QtTestApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>

#include <string>

namespace {

QImage Drawn(QScrollBar& bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    bar.render(&image);
    return image;
}

// A bar with the kept groove looks as the application's style draws it,
// through changes of value, size, orientation and state, each drawn after
// the others so that a groove kept for another look would show.
TEST(KeptGrooveStyleTest, BarsLookAsTheStyleDrawsThem)
{
    (void)TestApp();
    CKeptGrooveStyle style;
    QScrollBar kept;
    QScrollBar plain;
    kept.setStyle(&style);
    const struct {
        Qt::Orientation orientation;
        QSize size;
        int value;
        bool enabled;
    } cases[] = {
        {Qt::Vertical, {16, 750}, 0, true},      {Qt::Vertical, {16, 750}, 5000, true},
        {Qt::Vertical, {16, 750}, 10000, true},  {Qt::Vertical, {16, 400}, 5000, true},
        {Qt::Vertical, {16, 400}, 5000, false},  {Qt::Vertical, {16, 750}, 2500, true},
        {Qt::Horizontal, {600, 16}, 100, true},  {Qt::Horizontal, {600, 16}, 9000, true},
        {Qt::Vertical, {20, 750}, 7000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + " x " + std::to_string(c.size.height()) + " at "
                     + std::to_string(c.value) + (c.enabled ? "" : ", disabled"));
        for (QScrollBar* bar : {&kept, &plain}) {
            bar->setOrientation(c.orientation);
            bar->setRange(0, 10000);
            bar->setPageStep(750);
            bar->setValue(c.value);
            bar->setEnabled(c.enabled);
            bar->resize(c.size);
        }
        EXPECT_TRUE(Drawn(kept) == Drawn(plain));
    }
}

} // namespace

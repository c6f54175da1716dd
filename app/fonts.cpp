#include "app/fonts.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QStyle>

namespace {

QFont WindowsFont(int pixelSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed")});
    f.setPixelSize(pixelSize);
    return f;
}

}  // namespace

QFont WindowFont()
{
    return WindowsFont(11);
}

QFont ControlFont()
{
    return WindowsFont(13);
}

const QStringList& WidestCellTexts()
{
    static const QStringList texts = {QStringLiteral("1234,56789"), QStringLiteral("1234.56789"),
        QStringLiteral("-123456789"), QStringLiteral("-1234,5678")};
    return texts;
}

int LargestFittingPixelSize(const QFont& font, const QStringList& texts, qreal width)
{
    constexpr int kSmallest = 6;
    QFont f = font;
    for (int size = font.pixelSize(); size > kSmallest; --size) {
        f.setPixelSize(size);
        const QFontMetricsF metrics(f);
        bool fits = true;
        for (const QString& text : texts)
            fits = fits && metrics.horizontalAdvance(text) <= width;
        if (fits)
            return size;
    }
    return kSmallest;
}

QFont ElementTableFont(const QAbstractItemView& view, int columnWidth)
{
    // QTableView paints a cell one grid line narrower than its column, and
    // the item delegate keeps the focus-frame margin plus one pixel clear on
    // either side of the text (QCommonStyle's item-view text layout).
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const qreal width = columnWidth - 1 - 2 * margin;
    QFont f = ControlFont();
    f.setPixelSize(LargestFittingPixelSize(f, WidestCellTexts(), width));
    return f;
}

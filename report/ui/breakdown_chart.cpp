#include "report/ui/breakdown_chart.h"

#include <QChart>
#include <QCursor>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QToolTip>

#include "common/money_text.h"
#include "common/ui/gbk_text.h"

namespace qinghe::ui {

namespace {

// Colours that stay apart side by side; "其他" is grey.
const QColor kSliceColours[] = {{61, 111, 182}, {200, 85, 61},  {58, 143, 92},  {222, 160, 50},
                                {133, 94, 170}, {52, 160, 170}, {196, 98, 150}, {120, 130, 60}};
const QColor kOtherColour(160, 160, 160);
// A slice narrower than this has no room for its share.
constexpr double kLabelledShare = 0.05;

QFont smallFont(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

BreakdownChart::BreakdownChart(QWidget* parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
    QChart* drawn = chart();
    drawn->setAnimationOptions(QChart::NoAnimation);
    drawn->setBackgroundRoundness(0);
    drawn->legend()->setVisible(false);
    drawn->legend()->setAlignment(Qt::AlignRight);
    drawn->legend()->setFont(smallFont(10));
    drawn->setTitleFont(smallFont(11));
    drawn->setMargins(QMargins(0, 0, 0, 0));
}

void BreakdownChart::clear() {
    chart()->removeAllSeries();
    chart()->legend()->setVisible(false);
    chart()->setTitle({});
}

void BreakdownChart::showPies(const std::vector<report::Pie>& pies) {
    clear();
    if (pies.empty()) return;
    const bool two = pies.size() > 1;
    QStringList titles;
    for (std::size_t at = 0; at < pies.size(); ++at) {
        const report::Pie& pie = pies[at];
        auto* series = new QPieSeries;
        series->setHoleSize(0.4);
        series->setPieSize(0.8);
        // The legend with the names stands at the right of one ring, under two.
        series->setHorizontalPosition(two ? (at == 0 ? 0.27 : 0.73) : 0.4);
        const QString direction =
            pie.direction == Direction::Income ? QStringLiteral("收入") : QStringLiteral("支出");
        titles << direction + QStringLiteral(" ") + QString::fromStdString(moneyText(pie.total)) +
                      QStringLiteral("元");
        QStringList names;
        for (std::size_t i = 0; i < pie.slices.size(); ++i) {
            const report::PieSlice& shown = pie.slices[i];
            const QString share = QString::fromStdString(report::shareText(shown.share));
            // The share on the slice where it fits; the name with it in the legend.
            QPieSlice* slice = series->append(share, shown.amount);
            names << fromGbk(shown.name) + QStringLiteral(" ") + share;
            slice->setColor(shown.merged ? kOtherColour
                                         : kSliceColours[i % std::size(kSliceColours)]);
            slice->setBorderColor(Qt::white);
            slice->setLabelFont(smallFont(10));
            slice->setLabelColor(Qt::white);
            slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
            slice->setLabelVisible(shown.share >= kLabelledShare);
            const QString amount = fromGbk(shown.name) + QStringLiteral("：") +
                                   QString::fromStdString(moneyText(shown.amount)) +
                                   QStringLiteral("元（") + share + QStringLiteral("）");
            connect(slice, &QPieSlice::hovered, this, [slice, amount](bool inside) {
                slice->setExploded(inside);
                if (inside) {
                    QToolTip::showText(QCursor::pos(), amount);
                } else {
                    QToolTip::hideText();
                }
            });
        }
        chart()->addSeries(series);
        const QList<QLegendMarker*> markers = chart()->legend()->markers(series);
        for (int i = 0; i < markers.size() && i < names.size(); ++i) markers[i]->setLabel(names[i]);
    }
    // Two rings leave the legend room only under them.
    chart()->legend()->setAlignment(two ? Qt::AlignBottom : Qt::AlignRight);
    chart()->legend()->setVisible(true);
    chart()->setTitle(titles.join(QStringLiteral("　　")));
}

int BreakdownChart::pieCount() const {
    return static_cast<int>(chart()->series().size());
}

QStringList BreakdownChart::sliceLabels() const {
    QStringList labels;
    for (QLegendMarker* marker : chart()->legend()->markers()) labels << marker->label();
    return labels;
}

}  // namespace qinghe::ui

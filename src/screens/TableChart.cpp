#include "TableChart.h"

#include <QLayout>
#include <QWidget>

#include "VykGrid.h"

namespace quillon::screens {

QWidget *ReplacePlaceholder(QWidget *Placeholder, QWidget *Widget)
{
    QWidget *parent = Placeholder->parentWidget();
    Widget->setParent(parent);
    Widget->setObjectName(Placeholder->objectName());
    if (QLayout *l = parent ? parent->layout() : nullptr) delete l->replaceWidget(Placeholder, Widget);
    delete Placeholder;
    return Widget;
}

quillon::chart::TChartKit *PlaceTableChart(QWidget *Placeholder, TVykGrid &Grid, const QString &XTitle,
                                           const QString &YTitle)
{
    auto *chart = new quillon::chart::TChartKit;
    ReplacePlaceholder(Placeholder, chart);
    chart->SetStyle(quillon::chart::TChartStyle::LineAndPoints);
    chart->SetAxisTitles(XTitle, YTitle);
    quillon::chart::AttachChart(Grid, *chart);
    return chart;
}

} // namespace quillon::screens

#pragma once
// The "Histories" row of a history chart's controls: every history of the model description
// that fits the chart, each with a plus button that designates it (by its 1-based place in
// the description's history list, the number the chart uses as series id), and the header's
// own plus button with a typed number.

#include "gravik005_64/attributewidgetbox.h"

#include <QString>
#include <QVector>

namespace voduzavavedur {
class History;
class ModelData;
}

namespace plotitems {

// The list type of a chart's history list: which history type codes it offers.
using HistoryType = int;

// The history type codes a list type offers (empty for 34, 35 and types outside 0 to 40).
QVector<int> historyTypeCodes(HistoryType type);
// Whether a list type lists stage histories, shown by their stage names.
bool isStageHistoryList(HistoryType type);
// The text that names a history: its name, or the display text of its cluster when it has a
// cluster key.
QString historyLabel(const voduzavavedur::ModelData& model, const voduzavavedur::History& history);

} // namespace plotitems

class LatticeAttributeWidgetHistory : public didodave::AttributeWidgetSelection {
    Q_OBJECT
public:
    using HistoryType = plotitems::HistoryType;

    LatticeAttributeWidgetHistory(QWidget* parent, HistoryType type);
    ~LatticeAttributeWidgetHistory() override;

public slots:
    // Refills the entries from the kernel's model description.
    void regenerateList(HistoryType type);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::LatticeAttributeWidgetHistory;
} // namespace plotitems

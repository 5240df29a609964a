/*
 * Maps a chart's list type to history type codes and fills the list with the model's histories
 * that have one of those codes.
 */
#include "latticeattributewidgethistory.h"

#include "common/modelread.h"
#include "modeldata/modeldata.h"

namespace plotitems {

// The position in the table is the list type, so an entry inserted in the middle would shift every
// later one. List type 18, for example, gives {27, 28, 29}.
QVector<int> historyTypeCodes(HistoryType type) {
    // Codes by list type 0 .. 40; 34 and 35 offer nothing.
    static const QVector<int> table[] = {
        {1, 2, 3}, {4, 5, 6}, {7},  {8},  {10}, {9},  {11}, {12},       {16}, {17}, {13}, {19}, {20}, {21},
        {22},      {23},      {25}, {26}, {27, 28, 29}, {30}, {31}, {32}, {33}, {34}, {35}, {36}, {37}, {38},
        {39},      {40},      {41}, {42}, {43}, {44}, {},   {},   {47}, {48},       {49}, {50}, {51}};
    constexpr int n = int(sizeof(table) / sizeof(table[0]));
    static_assert(n == 41);
    return type >= 0 && type < n ? table[type] : QVector<int>();
}

// These list types must follow the table above: 21, for instance, stands for code 32.
bool isStageHistoryList(HistoryType type) {
    switch (type) {
    case 21: case 22: case 25: case 33: case 37: case 38: case 39: case 40: return true;
    default: return false;
    }
}

QString historyLabel(const voduzavavedur::ModelData& model, const voduzavavedur::History& history) {
    return history.clusterIndex.isEmpty() ? history.name : model.clusterDisplayName(history.clusterIndex, 0);
}

} // namespace plotitems

LatticeAttributeWidgetHistory::LatticeAttributeWidgetHistory(QWidget* parent, HistoryType type)
    : AttributeWidgetSelection(QStringLiteral("Histories"), parent) {
    setObjectName(QStringLiteral("Histories"));
    regenerateList(type);
}

LatticeAttributeWidgetHistory::~LatticeAttributeWidgetHistory() = default;

// The old entries go first, so without a model the list ends up empty rather than stale.
void LatticeAttributeWidgetHistory::regenerateList(HistoryType type) {
    clearItems();
    const voduzavavedur::ModelData* model = plotitems::modelData();
    if (model == nullptr) return;
    const QVector<int> codes = plotitems::historyTypeCodes(type);
    const bool stages = plotitems::isStageHistoryList(type);
    for (std::size_t i = 0; i < model->histories.size(); ++i) {
        const voduzavavedur::History& h = model->histories[i];
        if (!codes.contains(int(h.type))) continue;
        // The id counts skipped histories too: if only the first and third match, their ids are 1
        // and 3.
        addItem(stages ? h.stageName : plotitems::historyLabel(*model, h), quint64(i + 1));
    }
}

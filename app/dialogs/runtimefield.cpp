/*
 * Chooses how many decimals a time needs from its power of ten, then formats the box's text with
 * that many and trims the trailing zeros.
 */
#include "dialogs/runtimefield.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTimeDecimals = 12;
} // namespace

int runTimeDecimals(double value, int least, int digits) {
    if (value == 0.0 || !std::isfinite(value)) return least;
    const int leading = static_cast<int>(std::floor(std::log10(std::abs(value))));
    // For 0.000020576 leading is -5, so 6 - 1 + 5 gives 10 decimals; 1234567 gives -1, which is
    // raised to least.
    return std::clamp(digits - 1 - leading, least, kTimeDecimals);
}

RunTimeSpinBox::RunTimeSpinBox(QWidget* parent) : QDoubleSpinBox(parent) { setDecimals(kTimeDecimals); }

QString RunTimeSpinBox::textFromValue(double value) const {
    QString text = locale().toString(value, 'f', std::min(runTimeDecimals(value, 0), decimals()));
    if (!isGroupSeparatorShown()) text.remove(locale().groupSeparator());
    const QString point = locale().decimalPoint();
    // Without a decimal point the zeros count: 100 must not shrink to 1.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

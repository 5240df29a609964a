#pragma once
// The field in which a run's time is typed, in seconds or, with oil-field units, in minutes.
// It holds twelve decimals, so that a run of a single mechanical step of a fine lattice, some
// 1e-9 s or 1e-11 min, can be typed, and shows six significant digits in plain decimals with
// no trailing zeros (never an exponent, which cannot be typed back), so that a pumping end of
// a fraction of a millisecond in minutes reads as "0.000020576".

#include <QDoubleSpinBox>

class RunTimeSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit RunTimeSpinBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
};

// The decimals that show `digits` significant digits of a time, never fewer than `least` and
// never more than the twelve the field holds.
int runTimeDecimals(double value, int least, int digits = 6);

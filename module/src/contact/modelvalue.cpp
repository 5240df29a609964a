/*
 * Refuses a NaN or an infinity by sorting the value by its exact type, testing it with
 * std::isfinite and keeping its text for the message. Types not named here, integers among them,
 * go through with no test, so a new floating type must be added to the chain to be checked.
 */
#include "contact/modelvalue.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/vect.h"

#include <QStringList>

#include <cmath>

namespace kavoro3d {

namespace {

template <typename Vector, int N>
bool finiteVector(const QVariant& value, QString* text) {
    const Vector v = value.value<Vector>();
    QStringList parts;
    bool finite = true;
    for (int k = 0; k < N; ++k) {
        // Carries on after the first bad component, so that the message shows the whole vector.
        finite = finite && std::isfinite(v[k]);
        parts << QString::number(v[k]);
    }
    *text = QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
    return finite;
}

} // namespace

void requireFiniteValue(const QVariant& value, const QString& what) {
    QString text;
    bool finite = true;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<double>() || type == QMetaType::fromType<float>()) {
        finite = std::isfinite(value.toDouble());
        text = QString::number(value.toDouble());
    } else if (type == QMetaType::fromType<QString>()) {
        // A model reads a text as the number it converts to, an overflow as an infinity.
        text = value.toString();
        // A text that is no number, such as "abc", converts to 0 and so passes here.
        finite = std::isfinite(value.toDouble());
    } else if (type == QMetaType::fromType<kavoro::Vector2<double>>()) {
        finite = finiteVector<kavoro::Vector2<double>, 2>(value, &text);
    } else if (type == QMetaType::fromType<kavoro::Vector3<double>>()) {
        finite = finiteVector<kavoro::Vector3<double>, 3>(value, &text);
    }
    if (!finite) throw kavoro::Exception(QStringLiteral("%1 must be a finite number, not %2."), what, text);
}

} // namespace kavoro3d

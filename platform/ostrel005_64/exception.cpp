/*
 * Builds the exception's texts once, at construction, so that reading them later needs no
 * conversion and no allocation.
 */
#include "exception.h"

namespace kavoro {

namespace {

QString variantText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Six significant digits: 1234567.0 becomes "1.23457e+06".
        return QString::number(v.toDouble(), 'g', 6);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return v.toString();
    }
}

} // namespace

QString build(const QString& text, const QVariant& v1, const QVariant& v2, const QVariant& v3,
              const QVariant& v4, const QVariant& v5, const QVariant& v6) {
    const QVariant* values[6] = {&v1, &v2, &v3, &v4, &v5, &v6};
    // One left-to-right pass, so that a value that itself holds "%2" is not filled again.
    QString out;
    out.reserve(text.size() + 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const int digit = text.at(i + 1).digitValue();
            // Just one digit is read, so "%12" with a first value of "ab" gives "ab2". Anything
            // else after the percent sign, such as "%7" or "%%", is copied as it stands.
            if (digit >= 1 && digit <= 6 && !values[digit - 1]->isNull()) {
                out += variantText(*values[digit - 1]);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Members initialise in declaration order, and utf8_ reads message_, so message_ must stay
// declared before it.
Exception::Exception(const QString& message, const QVariant& v1, const QVariant& v2, const QVariant& v3,
                     const QVariant& v4, const QVariant& v5, const QVariant& v6)
    : pattern_(message), message_(build(message, v1, v2, v3, v4, v5, v6)), utf8_(message_.toUtf8()) {}

Exception::~Exception() = default;

// No values are passed on, so placeholders in this message stay unfilled.
InterruptException::InterruptException(const QString& message, const QString& state, bool safeToContinue)
    : Exception(message), state_(state), safe_(safeToContinue) {}

InterruptException::~InterruptException() = default;

} // namespace kavoro

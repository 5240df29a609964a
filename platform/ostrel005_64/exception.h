#pragma once
// The exception of the whole system: a message whose "%1" to "%6" placeholders are
// filled from up to six values.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <exception>

namespace kavoro {

// Fills the "%1" to "%6" placeholders of text with the given values.  A null value fills
// nothing (its placeholder stays); doubles are written with up to 6 significant digits.
QString build(const QString& text, const QVariant& v1 = QVariant(), const QVariant& v2 = QVariant(),
              const QVariant& v3 = QVariant(), const QVariant& v4 = QVariant(),
              const QVariant& v5 = QVariant(), const QVariant& v6 = QVariant());

class Exception : public std::exception {
public:
    explicit Exception(const QString& message, const QVariant& v1 = QVariant(), const QVariant& v2 = QVariant(),
                       const QVariant& v3 = QVariant(), const QVariant& v4 = QVariant(),
                       const QVariant& v5 = QVariant(), const QVariant& v6 = QVariant());
    ~Exception() override;

    // The filled message as UTF-8.
    const char* what() const noexcept override { return utf8_.constData(); }
    // The filled message.
    const QString& message() const { return message_; }
    // The message before its placeholders were filled.
    const QString& pattern() const { return pattern_; }

private:
    QString pattern_;
    QString message_;
    QByteArray utf8_;
};

// Thrown when a running process is stopped: besides the message it carries a text that
// describes the state reached and whether the model may safely be continued.
class InterruptException : public Exception {
public:
    InterruptException(const QString& message, const QString& state, bool safeToContinue);
    ~InterruptException() override;

    const QString& state() const { return state_; }
    bool isSafe() const { return safe_; }

private:
    QString state_;
    bool safe_;
};

} // namespace kavoro

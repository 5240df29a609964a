#pragma once
// A named setting of a plot item (or any Entity) with a type, a range or a list of choices and
// a value.  Items declare their settings as attributes in their constructor; the framework then
// saves and restores them in the item's block, copies them to clones, builds the editing row
// of the attribute pane for each, and regenerates the item when one changes.

#include "ostrel005_64/vect.h"

#include <QColor>
#include <QDataStream>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QVariant>

Q_DECLARE_METATYPE(kavoro::DVect)

namespace didodave {

class Attribute : public QObject {
    Q_OBJECT
public:
    // Numbered as stored in files: never renumber.
    enum Kind { Bool = 0, Int = 1, Double = 2, Text = 3, Choice = 4, Color = 5, Vector = 6 };

    // value must hold what the kind holds (bool, int, double, QString, int index, QColor, DVect).
    Attribute(Kind kind, const QString& name, const QVariant& value, QObject* parent = nullptr);
    ~Attribute() override;

    Kind kind() const { return kind_; }
    const QString& name() const { return name_; }
    const QVariant& value() const { return value_; }
    // The accepted range of Int and Double (each component of Vector); whole line by default.
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    void setRange(double minimum, double maximum);
    // What the editing row's number field takes: the accepted range unless narrowed, so that
    // a setting whose slot, copy and restore take any value is still typed within bounds.
    double editMinimum() const { return editRanged_ ? editMinimum_ : minimum_; }
    double editMaximum() const { return editRanged_ ? editMaximum_ : maximum_; }
    void setEditRange(double minimum, double maximum);
    // Digits after the point the number field shows and keeps of a typed value; -1 (the
    // default) shows six significant digits.
    int precision() const { return precision_; }
    void setPrecision(int digits) { precision_ = digits; }
    // The texts a Choice offers; its value is the index of one of them.
    const QStringList& choices() const { return choices_; }
    void setChoices(const QStringList& choices);
    // Help shown with the editing row (its what's-this text).
    const QString& help() const { return help_; }
    void setHelp(const QString& text) { help_ = text; }
    // The tool tip of the editing row; none by default.  Not stored.
    const QString& toolTip() const { return toolTip_; }
    void setToolTip(const QString& text) { toolTip_ = text; }
    // The title of the editing row: the name unless given (a unit that follows a setting).
    // Not stored: files know the attribute by its name.
    QString label() const { return label_.isEmpty() ? name_ : label_; }
    void setLabel(const QString& text);
    // Whether the editing row takes edits; not stored.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // Whether the editing row shows (a setting that means something only while another is
    // on); not stored.
    bool isShown() const { return shown_; }
    void setShown(bool on);

    bool toBool() const { return value_.toBool(); }
    int toInt() const { return value_.toInt(); }
    double toDouble() const { return value_.toDouble(); }
    QString toText() const { return value_.toString(); }
    QColor toColor() const { return value_.value<QColor>(); }
    kavoro::DVect toDVect() const { return value_.value<kavoro::DVect>(); }

    // Whether v is a value of this attribute's kind inside its range (or a valid choice).
    bool accepts(const QVariant& v) const;
    // Takes v when accepted and different, then announces it; false when refused.
    bool setValue(const QVariant& v);

    // The value in the stream (kind-specific layout: bool; qint32; double; QString; qint32;
    // quint32 ARGB; three doubles).
    void writeValue(QDataStream& stream) const;
    // Reads a value of that kind; throws kavoro::Exception naming what on a damaged stream.
    static QVariant readValue(QDataStream& stream, Kind kind, const QString& what);

signals:
    void valueChanged(const QVariant& value);
    void labelChanged(const QString& label);
    void enabledChanged(bool on);
    void shownChanged(bool on);

private:
    QVariant normalized(const QVariant& v) const;

    Kind kind_;
    QString name_;
    QVariant value_;
    double minimum_;
    double maximum_;
    bool editRanged_ = false;
    double editMinimum_ = 0.0;
    double editMaximum_ = 0.0;
    int precision_ = -1;
    QStringList choices_;
    QString help_;
    QString toolTip_;
    QString label_;
    bool enabled_ = true;
    bool shown_ = true;
};

} // namespace didodave

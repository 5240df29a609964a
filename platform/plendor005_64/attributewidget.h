#pragma once
// The editing row of the attribute pane: a title followed by tools (check box, number fields,
// vector field, text field, list, colour button, buttons, labels, stretch), and below them an
// area for content rows that shows while the row is open.  forAttribute builds the row of one
// attribute with the tool of its kind, connected both ways: an edit sets the attribute, a new
// value of the attribute shows in the tool.

#include "attribute.h"

#include <QDateTime>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QSpinBox;

class QVBoxLayout;

namespace didodave {

// A number field: the value is taken when editing ends and it parses as a finite number inside
// the range; otherwise the field shows the last value again.
class DoubleEdit : public QLineEdit {
    Q_OBJECT
public:
    DoubleEdit(double value, double minimum, double maximum, QWidget* parent = nullptr);
    double value() const { return value_; }
    // The range a typed value must lie in (the shown value stays as it is).
    void setRange(double minimum, double maximum);
    // Digits after the point: the field shows the value rounded to them and takes a typed
    // value rounded to them.  -1 (the default) shows six significant digits and takes a typed
    // value as it is.
    void setPrecision(int digits);
    int precision() const { return precision_; }

public slots:
    // Shows the value without announcing it.
    void setDouble(const double& value);

signals:
    void doubleChanged(const double& value);

private:
    void commit();
    QString format(double v) const;

    double value_;
    double minimum_;
    double maximum_;
    int precision_ = -1;
};

// Three number fields for x, y and z.
class DVectEdit : public QWidget {
    Q_OBJECT
public:
    DVectEdit(const kavoro::DVect& value, double minimum, double maximum, QWidget* parent = nullptr);
    kavoro::DVect value() const;
    DoubleEdit* field(int i) const { return fields_[i]; }

public slots:
    void setDVect(const kavoro::DVect& value);

signals:
    void dvectChanged(const kavoro::DVect& value);

private:
    DoubleEdit* fields_[3];
};

// A button that shows a colour and asks for another when pressed.
class ColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit ColorButton(const QColor& color, QWidget* parent = nullptr);
    const QColor& color() const { return color_; }

public slots:
    // Shows the colour without announcing it.
    void setColor(const QColor& color);

signals:
    void colorChanged(const QColor& color);

private:
    void choose();
    QColor color_;
};

class AttributeWidget : public QWidget {
    Q_OBJECT
public:
    // A row titled title; a parent with a box layout receives the row at its end.
    AttributeWidget(const QString& title, QWidget* parent = nullptr);
    ~AttributeWidget() override;

    // The row of one attribute, connected both ways, added to content.
    static AttributeWidget* forAttribute(Attribute* attribute, QWidget* content);
    // Gives a column of rows the size policy under which rows keep their natural height.
    static void setFixedSizes(QWidget* content);

    QString title() const;
    // The number that buttonPressed carries, and a value the owner keeps with the row.
    int getId() const { return id_; }
    void setId(int id) { id_ = id; }
    const QVariant& getValue() const { return value_; }
    void setValue(const QVariant& v) { value_ = v; }

    QCheckBox* addBoolTool(bool value);
    QSpinBox* addIntTool(int value, int minimum, int maximum);
    DoubleEdit* addDoubleTool(double value, double minimum, double maximum);
    DVectEdit* addDVectTool(const kavoro::DVect& value, double minimum, double maximum);
    QLineEdit* addTextTool(const QString& text);
    QComboBox* addListTool(const QStringList& choices, int index);
    // A date and time field showing value in displayFormat, edited section by section.
    QDateTimeEdit* addDateTimeTool(const QDateTime& value, const QString& displayFormat);
    ColorButton* addColorTool(const QColor& color);
    // A button; pressing it emits buttonPressed with the row's id.
    QToolButton* addButtonTool(const QIcon& icon);
    QLabel* addLabelTool(const QString& text);
    void addStretchTool(int stretch = 1);

    // Rows shown under the tools while the row is open.
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    void addContentWidget(QWidget* widget);
    int getNumberOfContentItems() const;
    QWidget* getContentItem(int index) const;

signals:
    void buttonPressed(int id);

private:
    QLabel* titleLabel_;
    QHBoxLayout* tools_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    int id_ = 0;
    QVariant value_;
    bool open_ = false;
};

} // namespace didodave

#pragma once
// The column that attribute rows are placed in (a content widget above a one-pixel line and a
// stretch), the scroll area around such a column, and the row that designates a source for a
// plot item by a typed number or by one of its listed entries.

#include "plendor005_64/attributewidget.h"

#include <QScrollArea>
#include <QWidget>

class QSpinBox;

namespace didodave {

class AttributeWidgetBox : public QWidget {
    Q_OBJECT
public:
    explicit AttributeWidgetBox(QWidget* parent = nullptr);
    ~AttributeWidgetBox() override;
    // Where attribute rows go (they take it as parent and join its layout).
    QWidget* content() const { return content_; }
    // Deletes every widget inside the content widget; the content widget stays usable.
    void clear();

private:
    QWidget* content_;  // Qt child
};

class AttributeWidgetContainer : public QScrollArea {
public:
    explicit AttributeWidgetContainer(QWidget* parent = nullptr);
    ~AttributeWidgetContainer() override;
    AttributeWidgetBox* box() const { return box_; }

private:
    AttributeWidgetBox* box_;  // owned by the scroll area
};

class AttributeWidgetSelection : public AttributeWidget {
    Q_OBJECT
public:
    AttributeWidgetSelection(const QString& title, QWidget* parent = nullptr);
    ~AttributeWidgetSelection() override;
    // Removes every entry; the next one gets id 0 again.
    void clearItems();
    // An entry titled with the identifier, showing the text, with its own plus button.
    void addItem(const QString& text, quint64 id);
    QSpinBox* numberField() const { return number_; }

signals:
    // The designated identifier: the typed number for the row's own button, else the entry's.
    void selected(quintptr id);

private:
    void itemSelected(int id);
    QSpinBox* number_;
};

} // namespace didodave

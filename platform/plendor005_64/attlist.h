#pragma once
// A colour list: named labels, each with a colour and an on switch, that a plot item draws its
// objects under (one label per cluster, per material, per state...).  A label switched off hides
// its objects; the legend shows a swatch per label that is on.  Items save the list inside their
// own contents (save/restore) and offer its editor among their controls.

#include <QColor>
#include <QDataStream>
#include <QObject>
#include <QString>
#include <QVector>

class QPainter;
class QWidget;

namespace didodave {

class LegendBase;

class AttList : public QObject {
    Q_OBJECT
public:
    explicit AttList(const QString& name, QObject* parent = nullptr);

    const QString& name() const { return name_; }
    int count() const { return int(labels_.size()); }
    // Appends a label (a text already present is not added twice); answers its index.
    int addLabel(const QString& text, const QColor& color, bool on);
    // The index of the label of that text, added when missing with the next colour of a fixed
    // palette (or defaultColor when valid) and switched on.
    int findOrCreateLabel(const QString& text, const QColor& defaultColor = QColor());
    int find(const QString& text) const;  // -1 when absent
    const QString& text(int index) const;
    QColor getColor(int index) const;
    bool getBool(int index) const;
    // Edits announce changed() (the item regenerates); the same value changes nothing.
    void setColor(int index, const QColor& color);
    void setBool(int index, bool on);
    void clear();
    // Takes the other list's labels (not its name or mode); changed() when they differ.  In
    // index mode the labels are then brought to the list length.
    void assign(const AttList& other);

    // Index mode: the list is a palette of a fixed number of entries, named "1", "2"..., that
    // objects address by index.  It no longer grows by text (findOrCreateLabel answers -1 for a
    // text it lacks, addLabel refuses), a stored list is brought to the length, and the legend
    // shows no swatches of it.
    bool indexMode() const { return indexMode_; }
    void setIndexMode(bool on);
    // The number of palette entries in index mode: missing entries get the next palette
    // colours and are on; surplus entries go.  Nothing outside index mode; until a length is
    // set (-1) the palette keeps the labels it has.
    int listLength() const { return listLength_; }
    void setListLength(int length);

    // A swatch and the text for every label that is on, at indentation level.
    void renderLegend(QPainter& painter, LegendBase& legend, int level = 2) const;

    // Layout: name, count, then per label text, colour (quint32 ARGB) and switch.  restore reads
    // everything first and throws kavoro::Exception on a damaged stream, the list then unchanged.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

    // A table of the labels: a check box and a colour button per row, kept in step with the list.
    QWidget* createEditor(QWidget* parent);

signals:
    void changed();

private:
    struct Label {
        QString text;
        QColor color;
        bool on = true;
    };
    // Brings the labels to the list length in index mode; true when they changed.
    bool fitToLength();

    QString name_;
    QVector<Label> labels_;
    bool indexMode_ = false;
    int listLength_ = -1;
};

} // namespace didodave

#pragma once
// A table: a numbered, named list of (x, y) points serving as a piecewise-linear function of
// x.  It answers values and slopes, takes points, sorts itself, lists itself, and reads and
// writes its text file: the name on the first line, then the number of points and the x step
// (0: each point gives x and y), then the points.

#include "store/itable.h"

#include "ostrel005_64/rectangle.h"
#include "pelmar005_64/link.h"
#include "pelmar005_64/thing.h"

#include <QVector>

#include <atomic>

class QTextStream;

namespace kavoro {
class IArchive;
class TextStream;
}

namespace kavoro3d {

class Table : public kavoro::ThingID, public kavoro::Link<Table>, public kavoro::ITable {
public:
    static constexpr kavoro::TType type_ = 1283546008;

    explicit Table(quint64 id = 0);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    // Tags and releases the table's notice when one was reserved.
    ~Table() override;

    kavoro::IThing* getIThing() override { return static_cast<kavoro::ThingID*>(this); }
    const kavoro::IThing* getIThing() const override { return static_cast<const kavoro::ThingID*>(this); }
    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("Table"); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const Table*>(this)->convertToType(type));
    }
    quint64 getID() const override { return ThingID::getID(); }
    QString getName() const override { return name_; }
    // A table keeps no container of its own.
    void setContainer(kavoro::IContainer*) {}
    // The record "Table": id, name, points and magnitude.
    void archive(kavoro::IArchive& archive) override;

    void setName(const QString& name) override;
    int getSize() const override { return int(points_.size()); }
    kavoro::Vector2<double> get(int index) const override;
    double getValue(const double& x) const override;
    double getSlope(const double& x) const override;
    void insert(const kavoro::Vector2<double>& p) override;
    void put(int index, const kavoro::Vector2<double>& p) override;
    void putx(int index, const double& x) override;
    void puty(int index, const double& y) override;
    void sort() override;
    void clear() override;
    void add(const kavoro::Vector2<double>& p) override;
    QVector<kavoro::Vector2<double>> getAll() const override { return points_; }
    const kavoro::ITable* getNext() const override;
    unsigned getNotice() const override;
    // The next table of the list; null after the last.
    const Table* getNextTable() const;

    // The smallest and largest x, then y, of the points; with none, each lower bound is the
    // largest double and each upper bound its negative.
    kavoro::Rectangle<double> getTableExtent() const;
    // The listing: a header with the id and name, then one line per point.
    void print(kavoro::TextStream& stream) const;
    // Appends the points of the text file on the stream's device and takes its name; throws
    // "Format error reading file." at the first word that is not what the format asks.
    void read(QTextStream& stream);
    // Writes the text file, in Latin-1 (the stream's encoding is set so).
    void write(QTextStream& stream) const;
    double magnitude() const { return magnitude_; }

private:
    static constexpr unsigned noNotice = 0xffffffffu;
    // The interval of x: the largest i with x(i) <= x, -1 below the first point; starts from
    // and leaves the cursor, under the lookup lock.
    int search(double x) const;
    void grow(double value);
    void changed();
    // The slot at index, the table grown to hold it; null for a negative index.
    kavoro::Vector2<double>* slot(int index);

    QVector<kavoro::Vector2<double>> points_;
    QString name_;
    double magnitude_ = 0.0;
    mutable int cursor_ = 0;
    mutable unsigned notice_ = noNotice;
    mutable std::atomic<int> lookupLock_{0};
};

} // namespace kavoro3d

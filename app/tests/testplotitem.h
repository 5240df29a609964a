#pragma once
// A plot item of the tests' own: flat squares in the plane z = 0, each filled in its colour
// and outlined in black.  Its settings are the squares, so a plot file or a project holds them,
// and two attributes: "Scale" multiplies every square's size, "Filled" switches the fill.

#include "plendor005_64/plotitem.h"
#include "plendor005_64/streamcheck.h"

#include "ostrel005_64/exception.h"

#include <QColor>
#include <QVector>

namespace fraxotest {

class TestSquares : public didodave::PlotItem {
public:
    struct Square {
        double x = 0.0, y = 0.0, half = 0.5;
        QColor color = Qt::red;
    };

    explicit TestSquares(QObject* parent = nullptr) : PlotItem(parent) {
        scale_ = addDouble(QStringLiteral("Scale"), 1.0, 0.01, 100.0);
        filled_ = addBool(QStringLiteral("Filled"), true);
    }

    static constexpr const char* kTypeName = "testsquares";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    PlotItem* clone(QObject* parent) const override {
        auto* item = new TestSquares(parent);
        item->copyCommon(*this);
        item->squares_ = squares_;
        return item;
    }

    void addSquare(double x, double y, double half, const QColor& color) {
        squares_.append({x, y, half, color});
        requestRegeneration();
    }
    int squareCount() const { return int(squares_.size()); }
    int builds() const { return builds_; }

protected:
    void build(didodave::DisplayItem& display) override {
        ++builds_;
        for (const Square& s : squares_) {
            const double h = s.half * scale_->toDouble();
            const kavoro::DVect a(s.x - h, s.y - h, 0.0), b(s.x + h, s.y - h, 0.0), c(s.x + h, s.y + h, 0.0),
                d(s.x - h, s.y + h, 0.0);
            if (filled_->toBool()) display.addQuad(a, b, c, d, s.color);
            display.addLine(a, b, Qt::black);
            display.addLine(b, c, Qt::black);
            display.addLine(c, d, Qt::black);
            display.addLine(d, a, Qt::black);
        }
    }
    void saveContents(QDataStream& stream) const override {
        stream << qint32(squares_.size());
        for (const Square& s : squares_) stream << s.x << s.y << s.half << quint32(s.color.rgb());
    }
    void restoreContents(QDataStream& stream) override {
        const qint32 n = didodave::readCheckedCount(stream, 28, QStringLiteral("testsquares"));
        QVector<Square> squares(n);
        for (Square& s : squares) {
            quint32 rgb = 0;
            stream >> s.x >> s.y >> s.half >> rgb;
            s.color = QColor::fromRgb(rgb);
        }
        didodave::checkStream(stream, QStringLiteral("testsquares"));
        squares_ = squares;
    }

private:
    QVector<Square> squares_;
    int builds_ = 0;
    didodave::Attribute* scale_;   // owned by the item
    didodave::Attribute* filled_;  // owned by the item
};

// Registers the test item's prototype once (the registry owns it).
inline void registerTestSquares() {
    if (didodave::PlotItemRegistry::global_ == nullptr) new didodave::PlotItemRegistry;
    if (didodave::PlotItemRegistry::global_->find(QString::fromLatin1(TestSquares::kTypeName)) == nullptr)
        didodave::PlotItemRegistry::global_->add(new TestSquares);
}

} // namespace fraxotest

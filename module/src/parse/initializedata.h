#pragma once
// One request to initialise a property, read once from a command line and then applied to
// the current value of each object a command touches: an operation (replace, add or
// multiply), a value and optional gradients, so that the value given at a point is
// value + gradient . position.  Numbers, 3-vectors, angular 3-vectors and general values held
// in a QVariant (number, text, boolean, 2-vector or 3-vector) each have their own parse and
// apply; apply for a QVariant refuses an operation that does not suit the two types.

#include "ostrel005_64/avect.h"
#include "ostrel005_64/vect.h"

#include <QMetaType>
#include <QVariant>

namespace kavoro3d {

class Parse;

class InitializeData {
public:
    enum Operation { Replace = 1, Add = 2, Multiply = 3 };

    // Registers the angular vector's type name "DAVect3" beside the parser's vector types.
    InitializeData();

    // [replace|add|multiply] number [gradient vector]
    void parseScalar(Parse& parse);
    // [replace|add|multiply] vector {xgradient|ygradient|zgradient vector}, or the number
    // form of parseScalar, which gives every component the same number.
    void parseVector(Parse& parse);
    // As parseVector.
    void parseAVector(Parse& parse);
    // [replace|add|multiply] value, then the gradients its type takes: "gradient" for a
    // number, "xgradient,ygradient" for a 2-vector, "xgradient,ygradient,zgradient" for a
    // 3-vector.
    void parseData(Parse& parse);

    // The current value changed by the request at position; never fails.
    double apply(const double& current, const kavoro::DVect& position) const;
    kavoro::DVect apply(const kavoro::DVect& current, const kavoro::DVect& position) const;
    kavoro::DAVect apply(const kavoro::DAVect& current, const kavoro::DVect& position) const;
    // Raises an Exception when the operation does not suit the types of current and value.
    QVariant apply(const QVariant& current, const kavoro::DVect& position) const;

    int getOperation() const { return operation; }
    const QVariant& getValue() const { return value; }

private:
    void parseOperation(Parse& parse);
    // The number value at position (v + g . p, summed in this order).
    double numberAt(double v, const kavoro::DVect& position) const;
    // The vector value at position, component c with the gradient of that component.
    kavoro::DVect vectorAt(const kavoro::DVect& v, const kavoro::DVect& position) const;
    kavoro::DVect2 vector2At(const kavoro::DVect2& v, const kavoro::DVect& position) const;
    kavoro::DVect vector3At(const kavoro::DVect& v, const kavoro::DVect& position) const;

    QVariant value;
    double scalar = 0.0;
    kavoro::DVect vector;
    kavoro::DVect gradient;
    kavoro::DVect xGradient, yGradient, zGradient;
    kavoro::DVect xGradient2, yGradient2;
    kavoro::DVect xGradient3, yGradient3, zGradient3;
    int operation = Replace;
    bool scalarForm = false;
};

} // namespace kavoro3d

Q_DECLARE_METATYPE(kavoro::AVector3<double>)

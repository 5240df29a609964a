#include "parse/initializedata.h"

#include "parse/parse.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"

#include <limits>

namespace kavoro3d {

namespace {

using kavoro::DAVect;
using kavoro::DVect;
using kavoro::DVect2;
using kavoro::IParse;

constexpr double initLargest = std::numeric_limits<double>::max();

template <typename T>
bool initHolds(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<T>();
}

bool initIsVector2(const QVariant& v) { return initHolds<DVect2>(v) || initHolds<kavoro::Vector2<int>>(v); }
bool initIsVector3(const QVariant& v) { return initHolds<DVect>(v) || initHolds<kavoro::Vector3<int>>(v); }

// Integer vectors are read as doubles.
DVect2 initToVector2(const QVariant& v) {
    if (initHolds<kavoro::Vector2<int>>(v)) {
        const auto i = v.value<kavoro::Vector2<int>>();
        return {double(i.x()), double(i.y())};
    }
    return v.value<DVect2>();
}

DVect initToVector3(const QVariant& v) {
    if (initHolds<kavoro::Vector3<int>>(v)) {
        const auto i = v.value<kavoro::Vector3<int>>();
        return {double(i.x()), double(i.y()), double(i.z())};
    }
    if (initHolds<DAVect>(v)) return v.value<DAVect>();
    return v.value<DVect>();
}

DVect initTimes(const DVect& a, const DVect& b) { return {a.x() * b.x(), a.y() * b.y(), a.z() * b.z()}; }

QString initText(double n) { return kavoro::toQString(n, 0, 'g', -1); }
QString initText(const DVect2& v) { return QStringLiteral("(%1,%2)").arg(v.x()).arg(v.y()); }
QString initText(const DVect& v) { return QStringLiteral("(%1,%2,%3)").arg(v.x()).arg(v.y()).arg(v.z()); }

[[noreturn]] void initRefuse(const char* text) { throw kavoro::Exception(QString::fromLatin1(text)); }

const char* const initUndefined = "Cannot multiply an undefined property.";
const char* const initBoolean = "Add or Multiply Operation is not valid with a Boolean variable";
const char* const initNumber = "Cannot add or multiply a number by a string/bool/vector.";
const char* const initString = "Multiply Operation is not valid with a String variable";
const char* const initVector = "Cannot add or multiply a vector by a string/bool.";
const char* const initUnhandled = "Unhandled type in Property assignement.";

} // namespace

InitializeData::InitializeData() {
    static const bool registered = [] {
        qRegisterMetaType<DAVect>("DAVect3");
        return true;
    }();
    (void)registered;
}

void InitializeData::parseOperation(Parse& parse) {
    unsigned which = 0;
    operation = parse.isKeyword(QStringLiteral("replace,add,multiply"), &which) == IParse::Ok ? int(which) : Replace;
}

void InitializeData::parseScalar(Parse& parse) {
    parseOperation(parse);
    scalar = parse.toDouble(nullptr, -initLargest, initLargest);
    if (parse.isKeyword(QStringLiteral("gradient"), nullptr) == IParse::Ok) gradient = parse.toDVect();
}

void InitializeData::parseVector(Parse& parse) {
    parseOperation(parse);
    DVect v;
    if (parse.isDVect(&v) == IParse::Ok) {
        vector = v;
        unsigned which = 0;
        while (parse.isKeyword(QStringLiteral("xgradient,ygradient,zgradient"), &which) == IParse::Ok) {
            DVect* target[] = {&xGradient, &yGradient, &zGradient};
            *target[which - 1] = parse.toDVect();
        }
        return;
    }
    scalar = parse.toDouble(nullptr, -initLargest, initLargest);
    scalarForm = true;
    if (parse.isKeyword(QStringLiteral("gradient"), nullptr) == IParse::Ok) gradient = parse.toDVect();
}

void InitializeData::parseAVector(Parse& parse) { parseVector(parse); }

void InitializeData::parseData(Parse& parse) {
    parseOperation(parse);
    value = parse.toVariant();
    unsigned which = 0;
    const int type = value.typeId();
    if (type == QMetaType::Int || type == QMetaType::Double) {
        if (parse.isKeyword(QStringLiteral("gradient"), nullptr) == IParse::Ok) gradient = parse.toDVect();
    } else if (initIsVector2(value)) {
        while (parse.isKeyword(QStringLiteral("xgradient,ygradient"), &which) == IParse::Ok)
            (which == 1 ? xGradient2 : yGradient2) = parse.toDVect();
    } else if (initIsVector3(value) || initHolds<DAVect>(value)) {
        while (parse.isKeyword(QStringLiteral("xgradient,ygradient,zgradient"), &which) == IParse::Ok) {
            DVect* target[] = {&xGradient3, &yGradient3, &zGradient3};
            *target[which - 1] = parse.toDVect();
        }
    }
}

double InitializeData::numberAt(double v, const DVect& p) const {
    return ((v + gradient.x() * p.x()) + gradient.y() * p.y()) + gradient.z() * p.z();
}

namespace {
double initComponentAt(double v, const DVect& g, const DVect& p) {
    return ((p.x() * g.x() + p.y() * g.y()) + p.z() * g.z()) + v;
}
} // namespace

DVect InitializeData::vectorAt(const DVect& v, const DVect& p) const {
    return {initComponentAt(v.x(), xGradient, p), initComponentAt(v.y(), yGradient, p),
            initComponentAt(v.z(), zGradient, p)};
}

DVect2 InitializeData::vector2At(const DVect2& v, const DVect& p) const {
    return {initComponentAt(v.x(), xGradient2, p), initComponentAt(v.y(), yGradient2, p)};
}

DVect InitializeData::vector3At(const DVect& v, const DVect& p) const {
    return {initComponentAt(v.x(), xGradient3, p), initComponentAt(v.y(), yGradient3, p),
            initComponentAt(v.z(), zGradient3, p)};
}

double InitializeData::apply(const double& current, const DVect& position) const {
    const double n = numberAt(scalar, position);
    switch (operation) {
    case Add: return current + n;
    case Multiply: return current * n;
    default: return n;
    }
}

DVect InitializeData::apply(const DVect& current, const DVect& position) const {
    if (scalarForm) {
        const double n = numberAt(scalar, position);
        switch (operation) {
        case Add: return current + DVect(n);
        case Multiply: return current * n;
        default: return DVect(n);
        }
    }
    const DVect w = vectorAt(vector, position);
    switch (operation) {
    case Add: return current + w;
    case Multiply: return initTimes(current, w);
    default: return w;
    }
}

DAVect InitializeData::apply(const DAVect& current, const DVect& position) const {
    return DAVect(apply(static_cast<const DVect&>(current), position));
}

QVariant InitializeData::apply(const QVariant& current, const DVect& p) const {
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    const auto n = [&] { return numberAt(number, p); };
    const auto w2 = [&] { return vector2At(initToVector2(value), p); };
    const auto w3 = [&] { return vector3At(initToVector3(value), p); };
    const bool valueBool = value.typeId() == QMetaType::Bool;
    const bool valueInteger = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double;
    const bool valueText = value.typeId() == QMetaType::QString;
    const bool valueAngular = initHolds<DAVect>(value);

    if (!current.isValid()) {
        if (operation == Multiply) {
            if (valueBool || valueInteger || valueText || initIsVector2(value) || initIsVector3(value) || valueAngular)
                initRefuse(initUndefined);
            initRefuse(initUnhandled);
        }
        if (valueBool) return QVariant(value.toBool());
        if (valueInteger) return QVariant(n());
        if (valueText) return QVariant(value.toString());
        if (initIsVector2(value)) return QVariant::fromValue(w2());
        if (initIsVector3(value)) return QVariant::fromValue(w3());
        if (valueAngular) return QVariant::fromValue(DAVect(w3()));
        initRefuse(initUnhandled);
    }

    const int type = current.typeId();
    if (type == QMetaType::Bool) {
        if (operation != Replace) initRefuse(initBoolean);
        return value;
    }
    if (type == QMetaType::Int || type == QMetaType::Double) {
        if (!isNumber) {
            if (operation != Replace) initRefuse(initNumber);
            return value;
        }
        switch (operation) {
        case Add: return QVariant(current.toDouble() + n());
        case Multiply: return QVariant(current.toDouble() * n());
        default: return QVariant(n());
        }
    }
    if (type == QMetaType::QString) {
        if (operation == Multiply) initRefuse(initString);
        const bool add = operation == Add;
        const QString text = current.toString();
        if (valueBool) {
            const double b = value.toBool() ? 1.0 : 0.0;
            return add ? QVariant(text + initText(b)) : QVariant(b);
        }
        if (valueInteger) return add ? QVariant(text + initText(n())) : QVariant(n());
        if (valueText) return add ? QVariant(text + value.toString()) : QVariant(value.toString());
        if (initIsVector2(value)) return add ? QVariant(text + initText(w2())) : QVariant::fromValue(w2());
        if (initIsVector3(value)) return add ? QVariant(text + initText(w3())) : QVariant::fromValue(w3());
        if (valueAngular) return add ? QVariant(text + initText(w3())) : QVariant::fromValue(DAVect(w3()));
        initRefuse(initUnhandled);
    }
    if (initIsVector2(current)) {
        const DVect2 c = initToVector2(current);
        if (isNumber) {
            switch (operation) {
            case Add: return QVariant::fromValue(c + DVect2(n(), n()));
            case Multiply: return QVariant::fromValue(c * n());
            default: return QVariant(n());
            }
        }
        if (initHolds<DVect2>(value)) {
            const DVect2 w = w2();
            switch (operation) {
            case Add: return QVariant::fromValue(c + w);
            case Multiply: return QVariant::fromValue(DVect2(c.x() * w.x(), c.y() * w.y()));
            default: return QVariant::fromValue(w);
            }
        }
        if (operation != Replace) initRefuse(initVector);
        return value;
    }
    const bool currentAngular = initHolds<DAVect>(current);
    if (initIsVector3(current) || currentAngular) {
        const DVect c = initToVector3(current);
        const auto result = [currentAngular](const DVect& v) {
            return currentAngular ? QVariant::fromValue(DAVect(v)) : QVariant::fromValue(v);
        };
        if (isNumber) {
            switch (operation) {
            case Add: return result(c + DVect(n()));
            case Multiply: return result(c * n());
            default: return QVariant(n());
            }
        }
        const bool matching = currentAngular ? (valueAngular || initHolds<DVect>(value)) : initHolds<DVect>(value);
        if (matching) {
            const DVect w = w3();
            switch (operation) {
            case Add: return result(c + w);
            case Multiply: return result(initTimes(c, w));
            default: return result(w);
            }
        }
        // An angular vector takes only a text that is no number, besides numbers and vectors.
        if (currentAngular && !valueText) initRefuse(initUnhandled);
        if (operation != Replace) initRefuse(initVector);
        return value;
    }
    initRefuse(initUnhandled);
}

} // namespace kavoro3d

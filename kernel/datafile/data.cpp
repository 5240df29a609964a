#include "datafile/data.h"

#include <QStringList>

namespace voduzavavedur {

namespace {

// The first three comma-separated parts of text converted by convert; absent parts stay 0.
template <typename T, typename Convert>
kavoro::Vector3<T> splitVector(const QString& text, Convert convert) {
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    kavoro::Vector3<T> v;
    for (int i = 0; i < 3 && i < parts.size(); ++i) v[i] = convert(parts[i]);
    return v;
}

} // namespace

kavoro::DVect DataString::toVect3() const {
    return splitVector<double>(text_, [](const QString& s) { return s.toDouble(); });
}

kavoro::IVect DataString::toIVect3() const {
    return splitVector<int>(text_, [](const QString& s) { return s.toInt(nullptr, 10); });
}

Data* Data::addChild(const QString& childName, KW::Type childType, const QString& childValue) {
    children.append(Data(childName, childType, childValue));
    return &children.last();
}

Data* Data::findChild(const QString& wanted) {
    // Non-const element access detaches the vector, so the pointer handed out refers to
    // this node's own copy.
    for (Data& child : children)
        if (child.name == wanted) return &child;
    return nullptr;
}

const Data* Data::findChild(const QString& wanted) const {
    for (const Data& child : children)
        if (child.name == wanted) return &child;
    return nullptr;
}

} // namespace voduzavavedur

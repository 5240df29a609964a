#include "datafile/data.h"

#include <QStringList>

#include <vector>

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

Data::~Data() {
    if (children.isEmpty()) return;
    // Each list taken here is released at the end of its turn, after its nodes' own lists were
    // moved out: a node is then destroyed without children, and nothing recurses.  A list
    // shared with a copy only loses a reference, which frees nothing below it.
    std::vector<QVector<Data>> pending;
    pending.push_back(std::move(children));
    while (!pending.empty()) {
        QVector<Data> list = std::move(pending.back());
        pending.pop_back();
        if (!list.isDetached()) continue;
        for (Data& child : list)
            if (!child.children.isEmpty()) pending.push_back(std::move(child.children));
    }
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

#include "skevparam.h"

#include "skevproxy.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

#include <limits>

namespace kavoro3d {

using kavoro::Exception;

SkevParam::~SkevParam() {
    if (value_ && owned_) value_->destroy();
}

ISkevParam* SkevParam::fill() const {
    if (!value_) {
        ISkev* skev = SkevProxy::instance();
        if (!skev) throw Exception(QStringLiteral("SKEV is not available."));
        value_ = skev->createParam(0, 0);
        owned_ = true;
    }
    return value_;
}

kavoro::Variant SkevParam::toVariant() const {
    const ISkevParam* value = fill();
    if (value->isVect2()) return kavoro::Variant(value->toDVect2());
    if (value->isVect3()) return kavoro::Variant(value->toDVect3());
    return kavoro::toVariant(value->toQVariant());
}

void SkevParam::makeVariant(const kavoro::Variant& v) {
    ISkevParam* value = fill();
    using Type = kavoro::Variant::Type;
    switch (v.type()) {
    case Type::Null: value->setNull(); break;
    case Type::Bool: value->setBool(v.toBool()); break;
    case Type::Int:
    case Type::Long: value->setInt(v.toLong()); break;
    case Type::ULong: {
        const quint64 u = v.toULong();
        if (u <= quint64(std::numeric_limits<qint64>::max()))
            value->setInt(qint64(u));
        else
            value->setDouble(double(u));
        break;
    }
    case Type::Double: value->setDouble(v.toDouble()); break;
    case Type::String: value->setString(v.toQString()); break;
    case Type::DVect2:
    case Type::IVect2: value->setDVect2(v.toDVect2()); break;
    case Type::DVect3:
    case Type::IVect3: value->setDVect3(v.toDVect3()); break;
    }
}

void SkevParam::archive(kavoro::IArchive& archive) {
    archive.version(version_, "SkevParam");
    bool has = value_ != nullptr;
    archive & has;
    if (has) {
        if (!value_) {
            ISkev* skev = SkevProxy::instance();
            if (!skev) return;
            value_ = skev->createParam(0, 0);
            owned_ = true;
        }
        value_->archive(archive);
    } else if (value_ && archive.isRestore()) {
        if (owned_) value_->destroy();
        value_ = nullptr;
        owned_ = false;
    }
}

SkevExtra::SkevExtra(const SkevExtra& other) { *this = other; }

SkevExtra& SkevExtra::operator=(const SkevExtra& other) {
    if (&other == this) return *this;
    const unsigned n = other.size();
    resize(n);
    for (unsigned i = 0; i < n; ++i) extra_->get(i)->assign(*other.extra_->get(i));
    return *this;
}

SkevExtra::~SkevExtra() { release(); }

void SkevExtra::release() {
    if (extra_) extra_->destroy();
    extra_ = nullptr;
}

void SkevExtra::resize(unsigned count) {
    if (count > limit_) throw Exception(QStringLiteral("Index (%1) greater than limit of %2."), count, limit_);
    if (count == 0) {
        release();
        return;
    }
    if (!extra_) {
        ISkev* skev = SkevProxy::instance();
        if (!skev) throw Exception(QStringLiteral("SKEV is not available."));
        extra_ = skev->createExtra(count, "SkevExtra");
    }
    extra_->resize(count);
}

ISkevParam* SkevExtra::getOrCreate(unsigned index) {
    if (index >= limit_) throw Exception(QStringLiteral("Index (%1) greater than limit of %2."), index, limit_);
    if (size() <= index) resize(index + 1);
    return extra_->get(index);
}

void SkevExtra::archive(kavoro::IArchive& archive) {
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        archive.getDataStream() << bool(extra_ != nullptr);
        if (extra_) extra_->archive(archive);
        return;
    }
    if (archive.isRestore()) {
        kavoro::checkRestore(archive);
        bool has = false;
        archive.getDataStream() >> has;
        kavoro::checkRestore(archive);
        if (!has) {
            release();
            return;
        }
        if (!extra_) {
            ISkev* skev = SkevProxy::instance();
            if (!skev) throw Exception(QStringLiteral("Skev is not available."));
            extra_ = skev->createExtra(0, nullptr);
        }
        extra_->archive(archive);
        if (extra_->size() > limit_) {
            const unsigned n = extra_->size();
            release();
            throw Exception(QStringLiteral("Index (%1) greater than limit of %2."), n, limit_);
        }
        return;
    }
    if (extra_) extra_->archive(archive);
}

} // namespace kavoro3d

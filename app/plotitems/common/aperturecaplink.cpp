#include "aperturecaplink.h"

#include "plendor005_64/attribute.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>

namespace plotitems {

namespace {

QPointer<QWidget>& page() {
    static QPointer<QWidget> p;
    return p;
}

bool pageBoxChecked(const char* name) {
    const QWidget* w = page();
    const auto* box = w != nullptr ? w->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    return box != nullptr && box->isChecked();
}

// Keeps the two rows' state; parented to the item.
class ApertureCapLink : public QObject {
    Q_OBJECT
public:
    ApertureCapLink(QObject* owner, didodave::Attribute* useThisCap, didodave::Attribute* apertureCap)
        : QObject(owner), useThisCap_(useThisCap), apertureCap_(apertureCap) {
        QWidget* p = page();
        connect(useThisCap_, &didodave::Attribute::valueChanged, this, &ApertureCapLink::updateCapRow);
        useThisCap_->setEnabled(pageBoxChecked("allowApertureChangeCbx"));
        // The page's own signals, by their signatures: the items know the page only as a widget.
        connect(p, SIGNAL(allowApertureChangeCbxToggled(bool)), this, SLOT(setUseThisCapEnabled(bool)));
        connect(p, SIGNAL(permFunctionStressChkToggled(bool)), this, SLOT(setUseThisCapEnabled(bool)));
        if (auto* units = p->findChild<QAbstractButton*>(QStringLiteral("useFieldUnitsChk")))
            connect(units, &QAbstractButton::toggled, this, &ApertureCapLink::updateUnit);
        updateUnit(pageBoxChecked("useFieldUnitsChk"));
        updateCapRow();
    }

private slots:
    void setUseThisCapEnabled(bool on) {
        useThisCap_->setEnabled(on && pageBoxChecked("allowApertureChangeCbx"));
        updateCapRow();
    }
    void updateCapRow() { apertureCap_->setEnabled(useThisCap_->isEnabled() && useThisCap_->toBool()); }
    void updateUnit(bool fieldUnits) {
        apertureCap_->setLabel(fieldUnits ? QStringLiteral("Aperture cap (in)") : QStringLiteral("Aperture cap (m)"));
    }

private:
    didodave::Attribute* useThisCap_;
    didodave::Attribute* apertureCap_;
};

} // namespace

void setSetupPage(QWidget* p) { page() = p; }

QWidget* setupPage() { return page(); }

void linkApertureCap(QObject* owner, didodave::Attribute* useThisCap, didodave::Attribute* apertureCap) {
    if (page() == nullptr) {
        apertureCap->setLabel(QStringLiteral("Aperture cap (m)"));
        return;
    }
    new ApertureCapLink(owner, useThisCap, apertureCap);
}

double setupPageFixedApertureCap(double fallback) {
    const QWidget* w = page();
    const auto* box = w != nullptr ? w->findChild<QDoubleSpinBox*>(QStringLiteral("fixedApertureCapDsb")) : nullptr;
    return box != nullptr ? box->value() : fallback;
}

} // namespace plotitems

#include "aperturecaplink.moc"

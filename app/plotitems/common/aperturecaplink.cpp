#include "aperturecaplink.h"

#include "plendor005_64/attribute.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>

#include <limits>

namespace plotitems {

namespace {

QPointer<QWidget>& page() {
    static QPointer<QWidget> p;
    return p;
}

// Keeps the two rows' state; parented to the item.
class ApertureCapLink : public QObject {
    Q_OBJECT
public:
    ApertureCapLink(QObject* owner, didodave::Attribute* useThisCap, didodave::Attribute* apertureCap)
        : QObject(owner), useThisCap_(useThisCap), apertureCap_(apertureCap) {
        QWidget* p = page();
        useThisCap_->setEnabled(setupPageBoxChecked("allowApertureChangeCbx"));
        // The page's own signals, by their signatures: the items know the page only as a
        // widget.  The item's slot works out whether its "use this cap" row takes edits and
        // says so through its signal, which the row follows.
        connect(p, SIGNAL(allowApertureChangeCbxToggled(bool)), owner, SLOT(setUseThisCapEnabled(bool)));
        connect(p, SIGNAL(permFunctionStressChkToggled(bool)), owner, SLOT(setUseThisCapEnabled(bool)));
        connect(owner, SIGNAL(useThisCapEnabled(bool)), this, SLOT(enableUseThisCap(bool)));
        // The cap row follows the page's aperture switch and the item's own switch, each as it
        // changes.
        connect(p, SIGNAL(allowApertureChangeCbxToggled(bool)), this, SLOT(enableCapRow(bool)));
        connect(useThisCap_, &didodave::Attribute::valueChanged, this,
                [this](const QVariant& on) { enableCapRow(on.toBool()); });
        if (auto* units = p->findChild<QAbstractButton*>(QStringLiteral("useFieldUnitsChk")))
            connect(units, &QAbstractButton::toggled, this, &ApertureCapLink::updateUnit);
        updateUnit(setupPageBoxChecked("useFieldUnitsChk"));
        enableCapRow(useThisCap_->isEnabled() && useThisCap_->toBool());
    }

private slots:
    void enableUseThisCap(bool on) { useThisCap_->setEnabled(on); }
    void enableCapRow(bool on) { apertureCap_->setEnabled(on); }
    void updateUnit(bool fieldUnits) {
        apertureCap_->setLabel(fieldUnits ? QStringLiteral("Aperture cap (in)") : QStringLiteral("Aperture cap (m)"));
    }

private:
    didodave::Attribute* useThisCap_;
    didodave::Attribute* apertureCap_;
};

} // namespace

void setSetupPage(QWidget* p) { page() = p; }

bool setupPageBoxChecked(const char* name) {
    const QWidget* w = page();
    const auto* box = w != nullptr ? w->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
    return box != nullptr && box->isChecked();
}

QWidget* setupPage() { return page(); }

void linkApertureCap(QObject* owner, didodave::Attribute* useThisCap, didodave::Attribute* apertureCap) {
    // The cap field takes what an aperture can be, in metres or inches, to six decimals; the
    // setting itself, through its slot, a copy or a restore, takes any finite value.
    apertureCap->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    apertureCap->setEditRange(0.0, 99.99);
    apertureCap->setPrecision(6);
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

#include "rangedialog.h"

#include "iconset.h"

#include "displaytargetrange.h"
#include "rangecontrol.h"

#include "gravik005_64/application.h"
#include "gravik005_64/attributewidgetbox.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/display.h"
#include "gravik005_64/guirangeelement.h"
#include "plendor005_64/plotitemrange.h"
#include "plendor005_64/programaccess.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/irangelist.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace didodave {

namespace {

QPointer<QAction> defaultsFromView;

} // namespace

// ---------------------------------------------------------------- layout and header

QSize ControlContainerLayout::sizeHint() const {
    QSize s = QVBoxLayout::sizeHint();
    s.setWidth(width_);
    return s;
}

QSize ControlContainerLayout::minimumSize() const {
    QSize s = QVBoxLayout::minimumSize();
    s.setWidth(width_);
    return s;
}

RangeDialogHeader::RangeDialogHeader(const QString& title, QAction* first, QAction* second, QWidget* parent)
    : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("RangeDialogHeader"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Highlight);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    setFont(bold);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    for (QAction* action : {first, second}) {
        if (action == nullptr) continue;
        auto* button = new QToolButton(this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(16, 8));
        button->setAutoRaise(true);
        button->setDefaultAction(action);
        layout->addWidget(button);
    }
}

QSize RangeDialogHeader::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(0, metrics.lineSpacing() + metrics.leading());
}

void RangeDialogHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" Range: ") + title_);
}

// ---------------------------------------------------------------- dialog

RangeDialog::RangeDialog(Display* display, Range* range, const QVariant& rangePlotItemData, const QString& title,
                         QWidget* parent)
    : QFrame(parent), range_(range), display_(display) {
    setObjectName(QStringLiteral("RangeDialog"));
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Raised);
    setLineWidth(3);
    setMidLineWidth(3);
    setAutoFillBackground(true);
    if (range != nullptr) {
        backup_ = *range;
        connect(range, &QObject::destroyed, this, &RangeDialog::abortSlot);
    }

    preview_ = new DisplayTargetRange(range, rangePlotItemData);
    connect(preview_, &DisplayTargetRange::usePlotItemChanged, this, &RangeDialog::exclusiveRenderChanged);

    if (defaultsFromView.isNull()) {
        // One toggle for every range dialog of the process, kept by the application.
        QObject* owner = qApp;
        if (auto* app = qobject_cast<Application*>(qApp); app != nullptr && app->getCenterWidget() != nullptr)
            owner = app->getCenterWidget();
        defaultsFromView = new QAction(owner);
        defaultsFromView->setObjectName(QStringLiteral("DefaultsFromView"));
        defaultsFromView->setIcon(icons::onOff(icons::kUseDefaultOn, icons::kUseDefaultOff));
        defaultsFromView->setCheckable(true);
        defaultsFromView->setToolTip(
            QStringLiteral("Default values for geometric ranges are calculated based on the current view rather than "
                           "the entire model."));
        defaultsFromView->setChecked(true);
    }
    rangeSpecific_ = new QAction(this);
    rangeSpecific_->setObjectName(QStringLiteral("RangeSpecificPlot"));
    rangeSpecific_->setIcon(icons::onOff(icons::kRangeSpecificOn, icons::kRangeSpecificOff));
    rangeSpecific_->setCheckable(true);
    rangeSpecific_->setToolTip(QStringLiteral("Replace current view with Range specific plot when editing Ranges."));
    rangeSpecific_->setChecked(preview_->usePlotItem());
    connect(rangeSpecific_, &QAction::toggled, preview_.data(), &DisplayTargetRange::setUsePlotItem);
    rangeSpecific_->setEnabled(preview_->plotItem() != nullptr);

    auto* layout = new ControlContainerLayout(10);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    setLayout(layout);
    layout->addWidget(new RangeDialogHeader(title, defaultsFromView, rangeSpecific_, this));
    control_ = new RangeControl(range, this);
    layout->addWidget(control_, 2);
    if (range != nullptr) {
        connect(range, &Range::unionChanged, control_, &RangeControl::setUnion);
        connect(range, &Range::unionChanged, this, &RangeDialog::rangeChanged);
        connect(control_, &RangeControl::nameChanged, range, &Range::setName);
        connect(range, &Range::nameChanged, control_, &RangeControl::setName);
        connect(range, &Range::elementChanged, this, &RangeDialog::setElement);
        connect(range, &Range::elementListChanged, control_, &RangeControl::regenerateList);
        connect(range, &Range::elementListChanged, this, &RangeDialog::rangeChanged);
    }
    connect(control_, &RangeControl::selectedRangeElementChanged, this, &RangeDialog::selectedRangeElementChanged);
    connect(control_, &RangeControl::saveNamedRange, this, &RangeDialog::saveNamedRange);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("RangeDialogButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &RangeDialog::okSlot);
    connect(buttons, &QDialogButtonBox::rejected, this, &RangeDialog::cancelSlot);
    layout->addWidget(buttons);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("RangeTabs"));
    layout->addWidget(tabs_, 3);
    attributesPage_ = new QWidget(tabs_);
    auto* pageLayout = new QVBoxLayout(attributesPage_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    attributes_ = new AttributeWidgetContainer(attributesPage_);
    attributes_->setFrameStyle(QFrame::NoFrame);
    pageLayout->addWidget(attributes_, 1);
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    row->setContentsMargins(3, 3, 3, 3);
    row->addStretch();
    default_ = new QPushButton(QStringLiteral("Default"), attributesPage_);
    default_->setObjectName(QStringLiteral("Default"));
    reset_ = new QPushButton(QStringLiteral("Reset"), attributesPage_);
    reset_->setObjectName(QStringLiteral("Reset"));
    default_->setEnabled(false);
    reset_->setEnabled(false);
    row->addWidget(default_);
    row->addWidget(reset_);
    pageLayout->addLayout(row);
    connect(default_, &QPushButton::clicked, this, &RangeDialog::defaultCurrentElement);
    connect(reset_, &QPushButton::clicked, this, &RangeDialog::resetCurrentElement);
    tabs_->addTab(attributesPage_, QStringLiteral("Attributes"));
    elementMenu_ = new GuiRangeElementMenu(tabs_);
    connect(elementMenu_, &GuiRangeElementMenu::selected, this, &RangeDialog::addElement);
    tabs_->addTab(elementMenu_, QStringLiteral("Elements"));
    listMenu_ = new GuiRangeListMenu(tabs_);
    connect(listMenu_, &GuiRangeListMenu::selected, this, &RangeDialog::copyFromNamed);
    tabs_->addTab(listMenu_, QStringLiteral("Named"));
    tabs_->setCurrentWidget(elementMenu_);
}

RangeDialog::~RangeDialog() {
    if (!preview_.isNull()) {
        emit deleteDisplayTarget(preview_);
        delete preview_;
    }
    dropEditor();
}

DisplayTarget* RangeDialog::displayTarget() const { return preview_; }

bool RangeDialog::useViewForDefaults() { return !defaultsFromView.isNull() && defaultsFromView->isChecked(); }

QAction* RangeDialog::defaultsFromViewAction() { return defaultsFromView; }

bool RangeDialog::previewActive() const { return !preview_.isNull() && preview_->isActive(); }

void RangeDialog::dropEditor() {
    if (!preview_.isNull()) preview_->setGuiRangeElement(nullptr);
    delete editor_;
    editor_ = nullptr;
    delete resetCopy_;
    resetCopy_ = nullptr;
}

void RangeDialog::selectElement(ItemRangeElement* element) {
    if (element != nullptr) {
        resetCopy_ = element->clone(nullptr);
        resetCopy_->copy(*element);
        if (GuiRangeElementRegistry::global_ != nullptr)
            editor_ = GuiRangeElementRegistry::global_->createGuiRangeElement(element, this);
    }
    if (!preview_.isNull()) preview_->setGuiRangeElement(editor_);
    if (editor_ != nullptr) {
        connect(editor_, &GuiRangeElement::suppressRegenerate, this, &RangeDialog::suppressRegenerate);
        connect(editor_, &GuiRangeElement::regenerateRequired, this, &RangeDialog::rangeChanged);
    }
    emit renderRequired();
    QWidget* content = attributes_->box()->content();
    content->hide();
    attributes_->box()->clear();
    if (editor_ != nullptr) {
        tabs_->setCurrentWidget(attributesPage_);
        editor_->addControls(content);
        AttributeWidget::setFixedSizes(content);
        reset_->setEnabled(true);
        default_->setEnabled(editor_->usesDefaultButton());
    } else {
        tabs_->setCurrentWidget(elementMenu_);
        reset_->setEnabled(false);
        default_->setEnabled(false);
    }
    content->show();
}

void RangeDialog::selectedRangeElementChanged(ItemRangeElement* element) {
    dropEditor();
    selectElement(element);
}

void RangeDialog::addElement(const QString& name, const QString& info) {
    if (range_.isNull()) return;
    const int index = range_->addElement(name, info);
    if (index >= 0) QCoreApplication::postEvent(this, new RangeElementInitializationEvent(index));
}

void RangeDialog::customEvent(QEvent* event) {
    if (event->type() != RangeElementInitializationEvent::kType) return;
    const auto* init = dynamic_cast<RangeElementInitializationEvent*>(event);
    if (init == nullptr || init->index() < 0 || control_ == nullptr) return;
    control_->selectElement(init->index());
    if (editor_ != nullptr && editor_->usesDefaultButton()) calculateDefault();
}

void RangeDialog::calculateDefault() {
    if (editor_ == nullptr) return;
    // The view shows radius model units around its centre; the model is what the page's
    // items cover.
    kavoro::Cube<double> viewBox, modelBox;
    if (!display_.isNull()) {
        const View& view = display_->getView();
        const kavoro::DVect r(view.radius(), view.radius(), view.radius());
        viewBox = kavoro::Cube<double>(view.centre() - r, view.centre() + r);
        modelBox = display_->modelExtent();
    }
    const ClaimProgram claim;
    editor_->calculateDefault(viewBox, modelBox, useViewForDefaults());
}

void RangeDialog::defaultCurrentElement() {
    if (editor_ != nullptr) calculateDefault();
}

void RangeDialog::resetCurrentElement() {
    if (editor_ == nullptr) return;
    if (resetCopy_ != nullptr) editor_->copy(*resetCopy_);
    ItemRangeElement* element = editor_->element();
    dropEditor();
    selectElement(element);
    emit regenerateRequired();
}

void RangeDialog::setElement(ItemRangeElement* element, int) {
    if (element == nullptr || restoring_) return;
    if (suppressRegenerate_) {
        emit renderRequired();
        return;
    }
    if (!preview_.isNull()) preview_->scanRequired();
    if (!previewActive()) emit regenerateRequired();
    modified_ = true;
}

void RangeDialog::rangeChanged() {
    if (restoring_) return;
    if (!preview_.isNull()) preview_->scanRequired();
    if (!previewActive()) emit regenerateRequired();
    modified_ = true;
}

void RangeDialog::exclusiveRenderChanged(bool on) {
    if (preview_.isNull()) return;
    if (!on && preview_->plotItem() != nullptr && modified_) emit regenerateRequired();
    emit renderRequired();
}

void RangeDialog::suppressRegenerate(bool on) { suppressRegenerate_ = on; }

void RangeDialog::setUnion(bool on) {
    if (!range_.isNull()) range_->setUnion(on);
}

void RangeDialog::okSlot() {
    if (closing_) return;
    if (!range_.isNull() && range_->recursionCheck()) {
        warning(this, Application::getDialogTitle(), rangeRecursionMessage(), QMessageBox::Ok);
        return;
    }
    if (previewActive() && modified_) emit regenerateRequired();
    emit renderRequired();
    closing_ = true;
    deleteLater();
}

void RangeDialog::cancelSlot() {
    if (closing_) return;
    if (!previewActive() && modified_) emit regenerateRequired();
    resetSlot();
    closing_ = true;
    deleteLater();
}

void RangeDialog::resetSlot() {
    // The selected element goes with the restore: its editor is let go first.
    selectedRangeElementChanged(nullptr);
    // The restore announces its changes; they are answered once below.
    restoring_ = true;
    if (!range_.isNull()) *range_ = backup_;
    restoring_ = false;
    if (!preview_.isNull()) preview_->scanRequired();
    if (!previewActive()) emit regenerateRequired();
    modified_ = false;
}

void RangeDialog::abortSlot() {
    if (closing_) return;
    closing_ = true;
    deleteLater();
}

namespace {

// The engine's project range list under a claim made by the caller, or null.
kavoro3d::IRangeList* projectRangeList(const ClaimProgram& claim) {
    kavoro::IProgram* program = claim.claimed() ? ProgramAccess::instance()->program() : nullptr;
    return program != nullptr
               ? static_cast<kavoro3d::IRangeList*>(program->findInterface(QStringLiteral("RangeListProject")))
               : nullptr;
}

} // namespace

void RangeDialog::saveNamedRange() {
    if (range_.isNull() || range_->getName().isEmpty()) return;
    if (ProgramAccess::instance() != nullptr) {
        // A range of the engine is kept in the engine's project range list.
        const ClaimProgram claim;
        kavoro3d::IRangeList* list = projectRangeList(claim);
        if (list == nullptr || !range_->wrapsIRange()) return;
        try {
            list->add(*range_->getIRange());
        } catch (const kavoro::Exception&) {
            warning(this, QCoreApplication::applicationName(), rangeRecursionMessage(), QMessageBox::Ok);
        }
        return;
    }
    RangeList* list = RangeList::global_;
    if (list == nullptr) return;
    try {
        list->add(*range_);
    } catch (const kavoro::Exception&) {
        warning(this, QCoreApplication::applicationName(), rangeRecursionMessage(), QMessageBox::Ok);
    }
}

void RangeDialog::copyFromNamed(const QString& name) {
    if (range_.isNull()) return;
    if (ProgramAccess::instance() != nullptr) {
        const ClaimProgram claim;
        kavoro3d::IRangeList* list = projectRangeList(claim);
        const kavoro3d::IRange* named = list != nullptr && range_->wrapsIRange() ? list->findRangeWithName(name) : nullptr;
        if (named == nullptr) return;
        // The elements are replaced: the editor of the selected one is let go first.
        selectedRangeElementChanged(nullptr);
        *range_->getIRange() = *named;
        range_->setName(named->getName());
        return;
    }
    const RangeList* list = RangeList::global_;
    const Range* named = list != nullptr ? list->findRangeWithName(name) : nullptr;
    if (named == nullptr) return;
    selectedRangeElementChanged(nullptr);
    *range_ = *named;
    range_->setName(named->getName());
}

} // namespace didodave

#include "roller.h"

#include "gravik005_64/display.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QIcon>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWheelEvent>

#include <cmath>

#include <algorithm>

namespace didodave {

Roller::Roller(QWidget* parent) : QWidget(parent) {
    setMinimumSize(48, 48);
    setToolTip(QStringLiteral("Left Drag=Rotate, Right Drag=Translate, Ctrl Left Drag=Rotate out of plane"));
}

void Roller::setDisplay(Display* display) {
    if (display == display_) return;
    // A turn in progress carries over to the new view: the old one no longer turns.
    if (rotating_) {
        setDragRotating(false);
        display_ = display;
        setDragRotating(true);
        return;
    }
    display_ = display;
}

void Roller::setDragRotating(bool on) {
    if (display_.isNull()) return;
    display_->getView().setDragRotating(on);
    display_->update();
}

QPoint Roller::onBall(const QPoint& p) const {
    const int side = std::min(width(), height());
    return p - QPoint((width() - side) / 2, (height() - side) / 2);
}

void Roller::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // One drag at a time: a second button pressed while one is held changes nothing.
    if (rotating_ || translating_) return;
    if (event->button() == Qt::LeftButton) {
        rotating_ = true;
        last_ = event->position().toPoint();
        setDragRotating(true);
    } else if (event->button() == Qt::RightButton) {
        translating_ = true;
        last_ = event->position().toPoint();
    }
    emit sketchModeChanged(true);
}

void Roller::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The release of any button ends the drag.
    rotating_ = translating_ = false;
    setDragRotating(false);
    emit sketchModeChanged(false);
}

void Roller::mouseMoveEvent(QMouseEvent* event) {
    if (display_.isNull()) return;
    const QPoint p = event->position().toPoint();
    const QPoint last = last_;
    last_ = p;
    if (p == last || !(rotating_ || translating_)) return;
    // The drags are measured on the ball: a square of the widget's shorter side in its middle,
    // whose centre a turn out of plane goes round.
    const int side = std::min(width(), height());
    const QSize area(side, side);
    View& view = display_->getView();
    if (rotating_) view.dragRotate(onBall(last), onBall(p), area, event->modifiers().testFlag(Qt::ControlModifier));
    else view.dragTranslate(onBall(last), onBall(p), area, kavoro::DVect(0.0, 0.0, 0.0));
    emit display_->contentsChanged();
    display_->update();
}

void Roller::wheelEvent(QWheelEvent* event) {
    // The wheel over the ball never scrolls the panel behind it.
    event->accept();
    if (display_.isNull() || event->angleDelta().y() == 0) return;
    display_->getView().wheelZoom(event->angleDelta().y(), event->modifiers().testFlag(Qt::ControlModifier));
    emit display_->contentsChanged();
    display_->update();
}

void Roller::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    const int x0 = (width() - side) / 2, y0 = (height() - side) / 2;
    QPainterPath ball;
    ball.addEllipse(QRectF(x0, y0, side, side));
    // Lit from the upper right.
    const QPointF centre(x0 + side / 2, y0 + side / 2);
    QRadialGradient shade(centre, side, QPointF(x0 + side / 2 + side / 4, y0 + side / 2 - side / 4));
    shade.setColorAt(0.0, QColor(207, 204, 196, 255));
    shade.setColorAt(1.0, QColor(104, 102, 98, 255));
    painter.setPen(Qt::NoPen);
    painter.fillPath(ball, shade);
}

ToolButton::ToolButton(QWidget* parent) : QToolButton(parent) {
    connect(this, &QToolButton::clicked, this, [this] { emit clickedWith(modifiers_); });
}

void ToolButton::mousePressEvent(QMouseEvent* event) {
    modifiers_ = event->modifiers();
    QToolButton::mousePressEvent(event);
}

void ToolButton::mouseReleaseEvent(QMouseEvent* event) {
    // The release may click once more, still with the press's modifiers.
    QToolButton::mouseReleaseEvent(event);
    modifiers_ = Qt::NoModifier;
}

ThumbWheel::ThumbWheel(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

void ThumbWheel::setRange(int minimum, int maximum) {
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    value_ = std::clamp(value_, minimum_, maximum_);
}

void ThumbWheel::decSingleStep(Qt::KeyboardModifiers modifiers) { turn(-kSingleStep, modifiers); }
void ThumbWheel::incSingleStep(Qt::KeyboardModifiers modifiers) { turn(kSingleStep, modifiers); }
void ThumbWheel::decPageStep(Qt::KeyboardModifiers modifiers) { turn(-kPageStep, modifiers); }
void ThumbWheel::incPageStep(Qt::KeyboardModifiers modifiers) { turn(kPageStep, modifiers); }

void ThumbWheel::turn(int steps, Qt::KeyboardModifiers modifiers) {
    int change = steps;
    if (wraps_) {
        // The value goes round the range; the report keeps every step, so a turn past an end
        // counts the full width of the range as the wheel passes it.
        const int width = maximum_ - minimum_;
        int v = value_ + steps;
        if (width > 0) {
            v = (v - minimum_) % width;
            if (v < 0) v += width;
            v += minimum_;
        } else {
            v = minimum_;
        }
        value_ = v;
    } else {
        const int v = std::clamp(value_ + steps, minimum_, maximum_);
        change = v - value_;
        value_ = v;
    }
    if (change == 0) return;
    phase_ = (phase_ + int(std::lround(change * pixelsPerStep()))) % 8;
    update();
    emit incremented(change, modifiers);
}

void ThumbWheel::setTransmissionRatio(double ratio) {
    if (ratio > 0.0 && std::isfinite(ratio)) ratio_ = ratio;
}

double ThumbWheel::pixelsPerStep() const {
    const int length = std::max(1, orientation_ == Qt::Horizontal ? width() : height());
    const int range = std::max(1, maximum_ - minimum_);
    return std::max(1.0, M_PI * length * ratio_ / range);
}

QSize ThumbWheel::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(80, 18) : QSize(18, 80); }

// Any button holds the wheel (and says so); only the left one drags it.  The modifiers of the
// press go with every step of the drag and with the release.
void ThumbWheel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (held_) return;
    held_ = true;
    modifiers_ = event->modifiers();
    if (event->button() == Qt::LeftButton) {
        const QPointF p = event->position();
        dragging_ = true;
        pressed_ = orientation_ == Qt::Horizontal ? p.x() : p.y();
    }
    emit sliderPressed(true, modifiers_);
}

void ThumbWheel::mouseReleaseEvent(QMouseEvent* event) {
    if (!held_) return;
    held_ = dragging_ = false;
    emit sliderPressed(false, modifiers_);
    modifiers_ = Qt::NoModifier;
    event->accept();
}

void ThumbWheel::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPointF p = event->position();
    const double pixels = pixelsPerStep();
    // Right and up turn the value up.
    const double moved = orientation_ == Qt::Horizontal ? p.x() - pressed_ : pressed_ - p.y();
    const int steps = int(moved / pixels);
    if (steps == 0) return;
    pressed_ += orientation_ == Qt::Horizontal ? steps * pixels : -steps * pixels;
    turn(steps, modifiers_);
}

void ThumbWheel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    painter.setBrush(QColor(200, 200, 205));
    painter.setPen(QColor(90, 90, 100));
    painter.drawRoundedRect(r, 3, 3);
    painter.setPen(QColor(120, 120, 130));
    const int length = orientation_ == Qt::Horizontal ? width() : height();
    for (int x = 3 + ((phase_ % 8) + 8) % 8; x < length - 3; x += 8) {
        if (orientation_ == Qt::Horizontal) painter.drawLine(x, 3, x, height() - 4);
        else painter.drawLine(3, x, width() - 4, x);
    }
}

void ComboThumb::setToolTips(const QString& low, const QString& high, const QString& wheel) {
    low_->setToolTip(low);
    high_->setToolTip(high);
    wheel_->setToolTip(wheel);
}

void ComboThumb::setIcon(const QIcon& icon) {
    label_->setAccessibleName(label_->text());
    label_->setPixmap(icon.pixmap(QSize(16, 16)));
}

ComboThumb::ComboThumb(Qt::Orientation orientation, const QString& label, QWidget* parent) : QWidget(parent) {
    QBoxLayout* layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Square step buttons twice as wide as the wider of their signs; held, they repeat.
    const int side = 2 * std::max(fontMetrics().horizontalAdvance(QLatin1Char('+')),
                                  fontMetrics().horizontalAdvance(QLatin1Char('-')));
    low_ = new ToolButton(this);
    low_->setText(QStringLiteral("-"));
    high_ = new ToolButton(this);
    high_->setText(QStringLiteral("+"));
    for (ToolButton* button : {low_, high_}) {
        button->setAutoRepeat(true);
        button->setFixedSize(side, side);
    }
    wheel_ = new ThumbWheel(orientation, this);
    wheel_->setRange(-100, 100);
    wheel_->setWrapsAround(true);
    wheel_->setTransmissionRatio(3.0);
    label_ = new QLabel(label, this);
    // A horizontal wheel is named on its left, a vertical one underneath.
    if (orientation != Qt::Vertical) layout->addWidget(label_);
    layout->addWidget(low_, 0, Qt::AlignCenter);
    layout->addWidget(wheel_, 1);
    layout->addWidget(high_, 0, Qt::AlignCenter);
    if (orientation == Qt::Vertical) layout->addWidget(label_, 0, Qt::AlignCenter);
    connect(wheel_, &ThumbWheel::sliderPressed, this, &ComboThumb::sliderPressed);
    connect(wheel_, &ThumbWheel::incremented, this, &ComboThumb::incremented);
    // A step button turns the wheel by one step, which reports it.
    connect(low_, &ToolButton::clickedWith, this, [this](Qt::KeyboardModifiers m) {
        wheel_->decSingleStep(m);
        emit buttonClicked(false, m);
    });
    connect(high_, &ToolButton::clickedWith, this, [this](Qt::KeyboardModifiers m) {
        wheel_->incSingleStep(m);
        emit buttonClicked(true, m);
    });
}

} // namespace didodave

#pragma once
// The input widgets of the view pane: a painted ball that turns the view when dragged with the
// left button, moves it with the right button and zooms with the wheel; a thumb wheel that
// reports steps as it is dragged; and a thumb wheel between "-" and "+" step buttons.  Each
// reports the keyboard modifiers held, and the ball and wheels say when they are pressed and
// released.

#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QLabel;

namespace didodave {

class Display;

class Roller : public QWidget {
    Q_OBJECT
public:
    explicit Roller(QWidget* parent = nullptr);
    // The display whose view is moved (guarded: null once it is destroyed).  A left drag in
    // progress goes on turning the new display's view.
    void setDisplay(Display* display);
    QSize sizeHint() const override { return QSize(72, 72); }

signals:
    // A mouse button went down on the ball (on) or came up (off), whatever the button.
    void sketchModeChanged(bool on);

protected:
    // Left drag: turns the view (with Ctrl about the screen's normal); right drag: moves it;
    // the wheel zooms (with Ctrl finely).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Tells the view whether a turning drag is in progress.
    void setDragRotating(bool on);
    // A widget point in the coordinates of the ball's square.
    QPoint onBall(const QPoint& p) const;

    QPointer<Display> display_;
    QPoint last_;
    bool rotating_ = false;
    bool translating_ = false;
};

// A button that reports, with its click, the modifiers held when it was pressed.
// A tool button that reports its clicks with the keyboard modifiers held at the press; while
// it repeats, every repetition carries them.
class ToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit ToolButton(QWidget* parent = nullptr);

signals:
    void clickedWith(Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::KeyboardModifiers modifiers_;
};

class ThumbWheel : public QWidget {
    Q_OBJECT
public:
    ThumbWheel(Qt::Orientation orientation, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The wheel turns transmissionRatio times (at 1 at first) while its value runs through the
    // whole range: a drag of one circumference of the wheel, whose visible face is its
    // diameter, moves the value by the range's width divided by the ratio.
    void setTransmissionRatio(double ratio);
    double transmissionRatio() const { return ratio_; }
    // Pixels of drag per step, from the wheel's length, the range and the ratio.
    double pixelsPerStep() const;

    // The wheel's value runs from minimum to maximum (-100 to 100 at first).  Wrapping around
    // (on at first) carries it from one end to the other, so that the wheel turns without end;
    // without it the wheel stops at the ends and reports only the steps it made.
    void setRange(int minimum, int maximum);
    void setWrapsAround(bool on) { wraps_ = on; }
    bool wrapsAround() const { return wraps_; }
    int value() const { return value_; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    static constexpr int kSingleStep = 1;
    static constexpr int kPageStep = 10;

public slots:
    // One step (a page of steps) down or up, reported with the modifiers given.
    void decSingleStep(Qt::KeyboardModifiers modifiers);
    void incSingleStep(Qt::KeyboardModifiers modifiers);
    void decPageStep(Qt::KeyboardModifiers modifiers);
    void incPageStep(Qt::KeyboardModifiers modifiers);

signals:
    void sliderPressed(bool pressed, Qt::KeyboardModifiers modifiers);
    void incremented(int steps, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Moves the value by steps and reports the change the value made (all of it when wrapping).
    void turn(int steps, Qt::KeyboardModifiers modifiers);

    Qt::Orientation orientation_;
    int minimum_ = -100, maximum_ = 100, value_ = 0;
    bool wraps_ = true;
    double ratio_ = 1.0;
    bool held_ = false;      // a button is down on the wheel
    bool dragging_ = false;  // a left-button drag is in progress
    double pressed_ = 0.0;   // coordinate along the wheel at the last step of the drag
    int phase_ = 0;     // ridges' offset, so the wheel looks turned
    Qt::KeyboardModifiers modifiers_;
};

class ComboThumb : public QWidget {
    Q_OBJECT
public:
    ComboThumb(Qt::Orientation orientation, const QString& label, QWidget* parent = nullptr);
    ThumbWheel* wheel() const { return wheel_; }
    ToolButton* lowButton() const { return low_; }
    ToolButton* highButton() const { return high_; }
    void setToolTips(const QString& low, const QString& high, const QString& wheel);
    // Handed to the wheel.
    void setRange(int minimum, int maximum) { wheel_->setRange(minimum, maximum); }
    void setWrapsAround(bool on) { wheel_->setWrapsAround(on); }
    // Shows the picture in place of the wheel's name, which stays the label's accessible name.
    void setIcon(const QIcon& icon);
    QLabel* iconLabel() const { return label_; }

signals:
    void sliderPressed(bool pressed, Qt::KeyboardModifiers modifiers);
    void incremented(int steps, Qt::KeyboardModifiers modifiers);
    void buttonClicked(bool high, Qt::KeyboardModifiers modifiers);

private:
    ToolButton* low_;
    ToolButton* high_;
    ThumbWheel* wheel_;
    QLabel* label_;
};

} // namespace didodave

// A frame whose own mouse events (outside its children) go to callbacks: floating panels' drags.
#pragma once

#include <QFrame>

#include <functional>

class QMouseEvent;

class TDragFrame : public QFrame {
public:
    using QFrame::QFrame;
    std::function<void(QMouseEvent*)> OnPress, OnMove, OnRelease;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

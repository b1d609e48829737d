/*
 * Passes each press, move and release on the frame itself to its callback, and ignores an event
 * whose callback is unset.
 */
#include "ui/DragFrame.h"

void TDragFrame::mousePressEvent(QMouseEvent* e) {
    if (OnPress)
        OnPress(e);
}

void TDragFrame::mouseMoveEvent(QMouseEvent* e) {
    if (OnMove)
        OnMove(e);
}

void TDragFrame::mouseReleaseEvent(QMouseEvent* e) {
    if (OnRelease)
        OnRelease(e);
}

#include "ControlAnchors.h"

#include <QWidget>
#include <algorithm>

namespace Reelprep {

namespace {

struct Span {
    int start;
    int length;
};

// One axis: where a control spanning `base` goes when its parent grows by `change`.
Span anchoredSpan(Span base, int change, bool nearEdge, bool farEdge) {
    if (nearEdge && farEdge) {
        return {base.start, std::max(0, base.length + change)};
    }
    if (farEdge) {
        return {base.start + change, base.length};
    }
    if (!nearEdge) {
        return {base.start + change / 2, base.length};
    }
    return base;
}

} // namespace

void ControlAnchors::add(QWidget* control, Qt::Edges edges) {
    m_controls.append({control, edges, control->geometry()});
}

void ControlAnchors::apply(QSize parentSize) const {
    const int widthChange = parentSize.width() - m_baseSize.width();
    const int heightChange = parentSize.height() - m_baseSize.height();
    for (const Anchored& anchored : m_controls) {
        const QRect& base = anchored.base;
        const Span x = anchoredSpan({base.x(), base.width()}, widthChange,
                                    anchored.edges.testFlag(Qt::LeftEdge),
                                    anchored.edges.testFlag(Qt::RightEdge));
        const Span y = anchoredSpan({base.y(), base.height()}, heightChange,
                                    anchored.edges.testFlag(Qt::TopEdge),
                                    anchored.edges.testFlag(Qt::BottomEdge));
        anchored.control->setGeometry(x.start, y.start, x.length, y.length);
    }
}

} // namespace Reelprep

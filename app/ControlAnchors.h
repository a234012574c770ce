#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace Reelprep {

// Keeps controls at fixed distances from the edges of their parent they are anchored to, as
// the parent is resized. Per axis: anchored to both edges, the control stretches; to the far
// edge only, it moves by the whole change; to neither, by half of it; to the near edge only,
// it stays. Geometry is always recomputed from the base, so resizing never drifts.
class ControlAnchors {
public:
    // The parent's size when the controls were placed.
    void setBaseSize(QSize baseSize) { m_baseSize = baseSize; }
    // Records the control's current geometry as its base.
    void add(QWidget* control, Qt::Edges edges);
    // Lays the controls out for the parent's new size.
    void apply(QSize parentSize) const;

private:
    struct Anchored {
        QWidget* control;
        Qt::Edges edges;
        QRect base;
    };

    QSize m_baseSize;
    QList<Anchored> m_controls;
};

} // namespace Reelprep

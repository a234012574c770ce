#include "LogSequencer.h"

namespace Reelprep {

QString LogSequencer::append(int index, const QString& text) {
    if (index == m_head) {
        return text;
    }
    m_waiting[index] += text;
    return {};
}

QString LogSequencer::close(int index) {
    m_closed.insert(index);
    QString shown;
    while (m_closed.remove(m_head)) {
        ++m_head;
        shown += m_waiting.take(m_head);
    }
    return shown;
}

} // namespace Reelprep

#include "JobLog.h"

#include "Job.h"

namespace Reelprep {

const QString JobLog::Separator = QLatin1Char('\n') + QString(47, QLatin1Char('-'));

JobLog::JobLog(int headerLineCount) : m_headerLineCount(headerLineCount) {}

int JobLog::headerLinesFor(const Job& job) {
    return job.keepsAudio ? HeaderLinesWithAudio : HeaderLinesWithoutAudio;
}

QString JobLog::begin(const Job& job) {
    m_linesSeen = 0;
    return QStringLiteral("\nffmpeg ") + job.commandLine();
}

// Past the header block each line brings its own line feed.
QString JobLog::note(const QString& text) const {
    return m_linesSeen < m_headerLineCount ? QLatin1Char('\n') + text : text + QLatin1Char('\n');
}

QString JobLog::line(const QString& text) {
    ++m_linesSeen;
    if (m_linesSeen < m_headerLineCount) {
        return QLatin1Char('\n') + text;
    }
    if (m_linesSeen == m_headerLineCount) {
        return QLatin1Char('\n') + text + QLatin1Char('\n');
    }
    return text + QLatin1Char('\n');
}

QString JobLog::end(const QString& note) const {
    // A stream that ended inside the header block still gets the block's closing line feed.
    QString text = m_linesSeen < m_headerLineCount ? QStringLiteral("\n") : QString();
    if (!note.isEmpty()) {
        text += note + QLatin1Char('\n');
    }
    return text + Separator;
}

} // namespace Reelprep

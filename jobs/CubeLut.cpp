#include "CubeLut.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace Reelprep {

namespace {

// lut3d reads sizes up to 256.
constexpr int LargestSize = 256;
constexpr qint64 LargestFile = 1024LL * 1024 * 1024;

// Each of `special`, and white space (a token's ends are trimmed), behind a backslash.
QString escaped(const QString& text, QStringView special) {
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c) || c.isSpace()) {
            out += QLatin1Char('\\');
        }
        out += c;
    }
    return out;
}

bool threeNumbers(const QStringList& words) {
    if (words.size() != 3) {
        return false;
    }
    for (const QString& word : words) {
        bool number = false;
        word.toDouble(&number);
        if (!number) {
            return false;
        }
    }
    return true;
}

// Reads the header's keywords and counts the table's rows.
class CubeText {
public:
    // The problem of one line, or empty.
    QString take(const QString& line) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.first().startsWith(QLatin1Char('#'))) {
            return {};
        }
        if (threeNumbers(words)) {
            ++m_rows;
            return m_size > 0 ? QString()
                              : QStringLiteral("has table rows before its "
                                               "LUT_3D_SIZE line");
        }
        if (m_rows > 0) {
            return QStringLiteral("has \"%1\" inside its table").arg(line.simplified().left(40));
        }
        return keyword(words);
    }

    QString finish() const {
        const qint64 wanted = qint64(m_size) * m_size * m_size;
        if (m_size == 0) {
            return QStringLiteral("has no LUT_3D_SIZE line");
        }
        if (m_rows != wanted) {
            return QStringLiteral("has %1 table rows where LUT_3D_SIZE %2 needs %3")
                .arg(m_rows)
                .arg(m_size)
                .arg(wanted);
        }
        return {};
    }

private:
    QString keyword(const QStringList& words) {
        const QString& name = words.first();
        if (name == QStringLiteral("LUT_1D_SIZE")) {
            return QStringLiteral("is a 1D LUT (LUT_1D_SIZE); a 3D one is needed");
        }
        if (name != QStringLiteral("LUT_3D_SIZE")) {
            return {}; // TITLE, DOMAIN_MIN, DOMAIN_MAX, LUT_3D_INPUT_RANGE
        }
        bool number = false;
        const int size = words.value(1).toInt(&number);
        if (words.size() != 2 || !number || size < 2 || size > LargestSize) {
            return QStringLiteral("has a LUT_3D_SIZE line that is not a size from 2 to %1")
                .arg(LargestSize);
        }
        m_size = size;
        return {};
    }

    int m_size = 0;
    qint64 m_rows = 0;
};

} // namespace

QString CubeLut::problemWith(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral("does not exist");
    }
    if (info.isDir()) {
        return QStringLiteral("is a folder");
    }
    // lut3d picks its reader by the name's ending.
    if (info.suffix().compare(QStringLiteral("cube"), Qt::CaseInsensitive) != 0) {
        return QStringLiteral("is not a .cube file");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return QStringLiteral("cannot be read (%1)").arg(file.errorString());
    }
    if (file.size() > LargestFile) {
        return QStringLiteral("is too large for a LUT");
    }
    CubeText cube;
    while (!file.atEnd()) {
        QString problem = cube.take(QString::fromUtf8(file.readLine()));
        if (!problem.isEmpty()) {
            return problem;
        }
    }
    return cube.finish();
}

QString CubeLut::filterFor(const QString& path) {
    // First for the option's value (av_get_token up to ':'), then for the graph (up to
    // '[', ']', ',' or ';').
    const QString asOption = escaped(path, u"\\':=");
    return escaped(QStringLiteral("lut3d=file=") + asOption, u"\\'[],;");
}

} // namespace Reelprep

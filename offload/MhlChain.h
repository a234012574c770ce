#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Reelprep {

// A roll's `ascmhl/ascmhl_chain.xml`: every generation of its manifest in order, each with its
// file name and the C4 id of that file, so that a generation changed afterwards shows. Pure.
class MhlChain {
public:
    struct Link {
        int sequenceNumber = 0;
        QString fileName; // relative to the ascmhl folder
        QString c4;
        bool operator==(const Link&) const = default;
    };

    static inline const QString FileName = QStringLiteral("ascmhl_chain.xml");

    static QByteArray xml(const QList<Link>& links);
    // The links of a chain file's text; false with the reason in `error` when it is none.
    static bool parse(const QByteArray& text, QList<Link>* links, QString* error);
};

} // namespace Reelprep

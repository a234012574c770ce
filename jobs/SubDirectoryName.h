#pragma once

#include <QString>

namespace Reelprep {

// A sub-folder name as the user types it for the HQ or LQ outputs ("AVI_HQ/"): one folder
// beside the input, so a single name, with at most one trailing "/". Anything that would put
// outputs elsewhere or make a folder the user did not mean is refused with the reason. Pure
// string work, any thread.
class SubDirectoryName {
public:
    // "AVI_HQ/" and "AVI_HQ" give the name "AVI_HQ"; "", ".", "..", "a/b", "/x", "x//" and
    // names with leading or trailing spaces give a problem.
    static SubDirectoryName parse(const QString& typed);

    bool isValid() const { return m_problem.isEmpty(); }
    // The folder name without the "/"; empty when not valid.
    const QString& name() const { return m_name; }
    // Why the typed text is not usable, as a sentence naming `what` ("The HQ sub-folder
    // name"); empty when valid.
    QString problem(const QString& what) const;

private:
    QString m_name;
    QString m_problem; // completes "<what> ..."
};

} // namespace Reelprep

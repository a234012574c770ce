// A sub-folder name as it is typed, or read from the settings file, checked by
// SubDirectoryName: a name it takes is one folder right below the input's, the same name with
// its trailing "/", and one it refuses says why in a sentence.
#include "FuzzCheck.h"
#include "SubDirectoryName.h"

#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>

using namespace Reelprep;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const SubDirectoryName parsed = SubDirectoryName::parse(typed);
    const QString what = QStringLiteral("The HQ sub-folder name");
    if (!parsed.isValid()) {
        fuzzCheck(parsed.name().isEmpty(), "no name when refused");
        fuzzCheck(parsed.problem(what).startsWith(what + QLatin1Char(' ')),
                  "a reason when refused");
        return 0;
    }
    const QString inputFolder = QStringLiteral("/media/card/DCIM/");
    fuzzCheck(QDir::cleanPath(inputFolder + parsed.name()) == inputFolder + parsed.name(),
              "one folder right below the input's");
    fuzzCheck(SubDirectoryName::parse(parsed.name() + QLatin1Char('/')).name() == parsed.name(),
              "the same name with its trailing slash");
    fuzzCheck(parsed.problem(what).isEmpty(), "no reason when taken");
    return 0;
}

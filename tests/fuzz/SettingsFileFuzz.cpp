// The settings file (reelprep.conf) as the window reads it back, below the widgets: Qt's INI
// reading, then every value through strictlyConverted as each kind of control asks for it (a
// check box's bool, a spin box's or an old list position's int, a field's text). A value is
// taken only as the type asked for, and whatever the file holds, reading it neither crashes nor
// hangs.
#include "FuzzCheck.h"
#include "SettingsValue.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <array>
#include <cstddef>
#include <cstdint>

using namespace Reelprep;

namespace {

const std::array ControlTypes = {QMetaType::fromType<bool>(), QMetaType::fromType<int>(),
                                 QMetaType::fromType<QString>()};

// QSettings keeps what it read of a file by name, and reads it again only when the file's size
// or time changed, which two inputs of one size written within a millisecond would not show:
// each input gets a file of its own. (Rewriting one file would also cost a disk flush each
// time: ext4 flushes a file truncated and written again when it is closed.)
QString freshFile(const QByteArray& contents) {
    static QTemporaryDir folder;
    static qint64 inputs = 0;
    QString path = folder.filePath(QStringLiteral("reelprep-%1.conf").arg(++inputs));
    QFile file(path);
    fuzzCheck(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size(),
              "the input written to a settings file");
    return path;
}

void readBack(const QSettings& store) {
    if (store.status() != QSettings::NoError) {
        return; // the window then keeps its defaults
    }
    for (const QString& key : store.allKeys()) {
        const QVariant stored = store.value(key);
        for (const QMetaType type : ControlTypes) {
            const std::optional<QVariant> value = strictlyConverted(stored, type);
            fuzzCheck(!value || value->metaType() == type, "a value only as the type asked for");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path =
        freshFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    readBack(QSettings(path, QSettings::IniFormat));
    QFile::remove(path);
    return 0;
}

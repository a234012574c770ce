#pragma once

#include <QString>
#include <QStringList>

namespace Reelprep {

// A card's root folder as cameras leave it: it holds DCIM, PRIVATE, CONTENTS or XDROOT (the
// root markers of cameraLayouts()), and its clips are in known folders below. Blocking
// file-system work; any thread.
class CardRoot {
public:
    // True when `folder` holds one of the root markers, in any letter case.
    static bool isCardRoot(const QString& folder);
    // The folders below `root` where the cameras whose markers it holds keep their clips
    // ("ROOT/DCIM/100GOPRO", "ROOT/PRIVATE/M4ROOT/CLIP"), those that exist, sorted, each once.
    static QStringList clipFolders(const QString& root);
};

} // namespace Reelprep

#pragma once

class QComboBox;

namespace Reelprep {

struct EditorTarget;
struct Form1Controls;

// The window's "Prepare for" list (combo_target) and what picking one of its rows does: the
// choices the target names are set in the controls that hold them, where the user may change
// them again. Window's thread only.
class EditorTargetChoice {
public:
    // One item per row of editorTargets(), each carrying its id; "as chosen below" first.
    static void fill(QComboBox* list);
    // Sets the outputs, their formats, the LQ sub-folder, its naming and the 48 kHz sound as
    // `target` has them; "as chosen below" leaves every control as it is.
    static void apply(const EditorTarget& target, const Form1Controls& controls);
    // The target picked in the list, or "as chosen below".
    static const EditorTarget& picked(const QComboBox* list);
};

} // namespace Reelprep

#include "EditorTargetChoice.h"

#include "EditorTarget.h"
#include "Form1Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace Reelprep {

namespace {

// The format's item, by its id; a list without it keeps its selection.
void selectFormat(QComboBox* list, const QString& id) {
    if (const int position = list->findData(id); position >= 0) {
        list->setCurrentIndex(position);
    }
}

} // namespace

void EditorTargetChoice::fill(QComboBox* list) {
    for (const EditorTarget& target : editorTargets()) {
        list->addItem(target.label, target.id);
    }
}

void EditorTargetChoice::apply(const EditorTarget& target, const Form1Controls& controls) {
    if (!target.setsChoices()) {
        return;
    }
    const JobOptions chosen = target.appliedTo(JobOptions{});
    controls.check_gen_copy->setChecked(chosen.generateCopy);
    controls.check_gen_HQ->setChecked(chosen.generateHQ);
    controls.check_gen_LQ->setChecked(chosen.generateLQ);
    selectFormat(controls.combo_codec_copy, chosen.formatCopy);
    selectFormat(controls.combo_codec_HQ, chosen.formatHQ);
    selectFormat(controls.combo_codec_LQ, chosen.formatLQ);
    controls.check_adddir_lq->setChecked(chosen.subDirectoryLQ);
    if (chosen.subDirectoryLQ) {
        controls.LQ_sub_dir->setText(chosen.subDirectoryNameLQ + QLatin1Char('/'));
    }
    controls.check_proxy_name->setChecked(chosen.proxyNamedAsClip);
    controls.check_audio_48k->setChecked(chosen.pcmAt48kHz);
}

const EditorTarget& EditorTargetChoice::picked(const QComboBox* list) {
    const EditorTarget* target = findEditorTarget(list->currentData().toString());
    return target != nullptr ? *target : defaultEditorTarget();
}

} // namespace Reelprep

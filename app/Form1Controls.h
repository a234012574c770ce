#pragma once

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace Reelprep {

class CheckListBox;
class ControlAnchors;
class DesignScale;
class LogView;

// The main window's controls under their design names, and how they are laid out: position
// and size (scaled for the font), which edges follow a resize, stacking and tab order. The
// window inherits it, as Qt's generated forms are used, and calls it while it is being built;
// every control is a descendant of that window and found by its objectName.
struct Form1Controls {
    // Creates every control inside `window` at its design place.
    void createControls(QWidget* window, const DesignScale& scale);
    // Anchors the window's direct controls to the edges they keep their distance from.
    void anchorWindowControls(ControlAnchors& anchors) const;
    // Front to back as designed; the tab key goes through the containers depth first.
    void arrangeStackingAndTabOrder() const;

    QLineEdit* textBox_mp4_dir = nullptr;
    QPushButton* button_browse = nullptr;
    QCheckBox* check_subfolders = nullptr;
    QPushButton* button_clear = nullptr;
    QCheckBox* select_all = nullptr;
    CheckListBox* MP4ListBox = nullptr;
    QTabWidget* tabControl1 = nullptr;
    QLabel* label_done_jobs = nullptr;
    QProgressBar* progressBar1 = nullptr;
    QPushButton* button_run = nullptr;
    LogView* errorTextBox = nullptr;

    QWidget* tabPage1 = nullptr;
    QGroupBox* groupVideo = nullptr;
    QCheckBox* check_gen_copy = nullptr;
    QCheckBox* check_gen_HQ = nullptr;
    QCheckBox* check_gen_LQ = nullptr;
    QGroupBox* group_audio = nullptr;
    QCheckBox* check_no_audio = nullptr;
    QCheckBox* check_uncomp_audio = nullptr;
    QCheckBox* check_mp3_audio = nullptr;

    QWidget* tabPage2 = nullptr;
    QLabel* labelCodecCopy = nullptr;
    QComboBox* combo_codec_copy = nullptr;
    QLabel* labelCodecHQ = nullptr;
    QComboBox* combo_codec_HQ = nullptr;
    QScrollArea* panel_codec_HQ = nullptr;
    QLabel* label_codec_HQ = nullptr;
    QLabel* label1 = nullptr;
    QComboBox* combo_codec_LQ = nullptr;
    QScrollArea* panel_codec_LQ = nullptr;
    QLabel* label_codec_LQ = nullptr;
    // The LQ outputs' look: a 3D LUT file, typed or picked.
    QLineEdit* textBox_lq_lut = nullptr;
    QPushButton* button_lq_lut = nullptr;

    QWidget* tabPage3 = nullptr;
    QCheckBox* check_adddir_hq = nullptr;
    QLineEdit* HQ_sub_dir = nullptr;
    QCheckBox* check_adddir_lq = nullptr;
    QLineEdit* LQ_sub_dir = nullptr;
    QCheckBox* check_proxy_name = nullptr;
    QCheckBox* check_overwrite = nullptr;
    QLabel* label_output_dir = nullptr;
    QLineEdit* textBox_output_dir = nullptr;
    QPushButton* button_output_dir = nullptr;

    // The run's own choices.
    QWidget* tabPage4 = nullptr;
    QLabel* m_conversionsLabel = nullptr;
    QSpinBox* m_conversionsAtOnce = nullptr;
    QCheckBox* check_decode_once = nullptr;
    QCheckBox* check_verify_frames = nullptr;
    QCheckBox* check_join_parts = nullptr;
    QCheckBox* check_split_segments = nullptr;
    QLabel* m_stallLabel = nullptr;
    QSpinBox* m_stallSeconds = nullptr;

private:
    void createWindowControls(QWidget* window, const DesignScale& scale);
    void createOperationsPage(const DesignScale& scale);
    void createAdvancedPage(const DesignScale& scale);
    void createOptionsPage(const DesignScale& scale);
    void createRunPage(const DesignScale& scale);
};

} // namespace Reelprep

#pragma once

#include "SubDirectoryName.h"

#include <QObject>
#include <QString>

class QLineEdit;

namespace Reelprep {

// Watches one sub-folder name field (HQ_sub_dir, LQ_sub_dir): while its text is not a single
// folder name the field is marked (a tinted background, the reason as its tooltip). Window's
// thread only; the field must outlive it.
class SubDirectoryField : public QObject {
    Q_OBJECT

public:
    // `what` names the field in messages: "The HQ sub-folder name".
    SubDirectoryField(QLineEdit* field, QString what, QObject* parent);

    SubDirectoryName name() const;
    // Why the field cannot be used; empty when it can.
    QString problem() const;

private:
    void showValidity();

    QLineEdit* m_field;
    QString m_what;
};

} // namespace Reelprep

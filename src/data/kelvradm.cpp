#include "kelvradm.h"

TkelvraDMForm* kelvraDMForm = nullptr;

TkelvraDMForm::TkelvraDMForm(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("kelvraDMForm"));
    // The rights grid sends its changes in one batch (on switching operator
    // or closing the screen).
    ADOQ_czqx.setBatchUpdates(true);
    // The picker's list of every active student is opened on each search:
    // read again only when the students have changed.
    ADODS_cxxy.setKeepsRows(true);
}

TkelvraDMForm::~TkelvraDMForm() { closeConnection(); }

void TkelvraDMForm::closeConnection()
{
    fileCheck.stop();
    for (Dataset* d : components())
        d->close();
    mainADOC.close();
}

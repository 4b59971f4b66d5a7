#include "kelvradm.h"

TkelvraDMForm* kelvraDMForm = nullptr;

TkelvraDMForm::TkelvraDMForm(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("kelvraDMForm"));
}

TkelvraDMForm::~TkelvraDMForm() { closeConnection(); }

void TkelvraDMForm::closeConnection()
{
    for (Dataset* d : components())
        d->close();
    mainADOC.close();
}

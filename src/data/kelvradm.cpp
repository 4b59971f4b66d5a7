#include "kelvradm.h"

TkelvraDMForm* kelvraDMForm = nullptr;

TkelvraDMForm::TkelvraDMForm(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("kelvraDMForm"));
    m_components = {
        &ADOQ_change,
        &ADODS_list,
        &ADODS_gzqx,
        &ADOQ_findsamery,
        &ADODS_gzry,
        &ADOQ_czqx,
        &ADOQ_findgzqx,
        &ADODS_kcsz,
        &ADODS_qtsz,
        &ADODS_xzkc,
        &ADODS_xyjbxx,
        &ADOQ_xybhxx,
        &ADODS_tmpjfkc,
        &ADOQ_xykc,
        &ADOQ_xyjf,
        &ADODS_xyqfjl,
        &ADOQ_xyjfjl,
        &ADODS_cxxy,
        &ADODS_tbkc,
        &ADODS_tmpjfmd,
        &ADOQ_sjtx,
        &ADODS_tmpsjtx,
        &ADODS_listxyxx,
        &ADODS_listsjtx,
        &ADODS_xyqjjl,
        &ADOQ_xyqj,
        &ADOQ_xyjfW,
        &ADOQ_sjtxW,
        &ADOQ_xyqjW,
        &ADOQ_xykcW,
        &ADOQ_xyskW,
        &ADODS_tmpskdj,
        &ADODS_mjskdj,
        &ADOQ_xykcxx,
        &ADOQ_xybhkcxx,
        &ADODS_yxxy,
        &ADODS_xytj,
        &ADOQ_xytjxx,
        &ADODS_xykctj,
        &ADODS_listxykc,
        &ADODS_xyskdj,
        &ADODS_xyskhz,
        &ADODS_listskdj,
        &ADOQ_skhzxx,
        &ADODS_xyzjsk,
        &ADOQ_skdjxx,
        &ADODS_srtx,
        &ADODS_tmppldj,
        &ADOQ_xykckcmcxx,
        &ADOQ_tmppldjxx};
    // The rights grid sends its changes in one batch (on switching operator
    // or closing the screen).
    ADOQ_czqx.setBatchUpdates(true);
}

TkelvraDMForm::~TkelvraDMForm() { closeConnection(); }

void TkelvraDMForm::closeConnection()
{
    for (Dataset* d : std::as_const(m_components))
        d->close();
    mainADOC.close();
}

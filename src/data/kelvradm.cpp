/*
 * Builds the datasets the screens share, each with its SQL text on the one connection mainADOC,
 * and takes them down in a fixed order. The constructor makes each dataset a child of the module,
 * and closeDatasets finds them again through that parentage, so there is no second list to
 * maintain. The constructor body then sets how a few of them send changes, keep rows or page. A
 * query with a :name placeholder needs that value before it can select the right rows. Closing
 * goes from the background file check to the datasets and last to the connection.
 */
#include "kelvradm.h"

// Starts as null in each thread, and the constructor does not set it: building a module does not
// by itself make it reachable here. The pointer owns nothing, so the end of a thread does not
// delete the module it points to.
thread_local TkelvraDMForm* kelvraDMForm = nullptr;

// clang-format off
TkelvraDMForm::TkelvraDMForm(QObject* parent)
    : QObject(parent),
      ADOQ_change{mainADOC, QStringLiteral("ADOQ_change"), {}, this},
      ADODS_list{mainADOC, QStringLiteral("ADODS_list"), {}, this},
      ADODS_gzqx{mainADOC, QStringLiteral("ADODS_gzqx"),
                 QStringLiteral("select * from [操作权限集合表]"), this},
      ADOQ_findsamery{mainADOC, QStringLiteral("ADOQ_findsamery"),
                      QStringLiteral("select * from [操作人员] where [操作人员]=:czry"), this},
      ADODS_gzry{mainADOC, QStringLiteral("ADODS_gzry"),
                 QStringLiteral("select [操作人员] from [操作人员] where [操作人员]<>'超级用户'"), this},
      ADOQ_czqx{mainADOC, QStringLiteral("ADOQ_czqx"),
                QStringLiteral("select [操作人员],[系统功能类别],[系统功能名称],[操作权限] from [工作人员操作权限] where [操作人员]=:czry"), this},
      ADOQ_findgzqx{mainADOC, QStringLiteral("ADOQ_findgzqx"),
                    QStringLiteral("select [操作权限] from [工作人员操作权限] where [操作人员]=:czry and [系统功能名称]=:gnmc"), this},
      ADODS_kcsz{mainADOC, QStringLiteral("ADODS_kcsz"),
                 QStringLiteral("select * from [课程设置] order by [课程编号]"), this},
      ADODS_qtsz{mainADOC, QStringLiteral("ADODS_qtsz"),
                 QStringLiteral("select * from [其它设置]"), this},
      ADODS_xzkc{mainADOC, QStringLiteral("ADODS_xzkc"),
                 QStringLiteral("select * from [选择课程]"), this},
      ADODS_xyjbxx{mainADOC, QStringLiteral("ADODS_xyjbxx"),
                   QStringLiteral("select * from [学员基本信息] order by [学员编号]"), this},
      ADOQ_xybhxx{mainADOC, QStringLiteral("ADOQ_xybhxx"),
                  QStringLiteral("select * from [学员基本信息] where [学员编号]=:xybh"), this},
      ADODS_tmpjfkc{mainADOC, QStringLiteral("ADODS_tmpjfkc"),
                    QStringLiteral("select * from [临时交费课程]"), this},
      ADOQ_xykc{mainADOC, QStringLiteral("ADOQ_xykc"),
                QStringLiteral("select [课程编号],[课程名称],[报名时间],[学费],[课时],[开课时间],[结束时间],[有效次数],[备注],[编号] from [学员课程] where [学员编号]=:xybh"), this},
      ADOQ_xyjf{mainADOC, QStringLiteral("ADOQ_xyjf"),
                QStringLiteral("select [交费日期] as [交费时间],[应付金额],[优惠金额],[实收金额] as [实付金额],[操作员],[备注] from [学员交费记录] where [学员编号]=:xybh order by [交费日期] DESC"), this},
      ADODS_xyqfjl{mainADOC, QStringLiteral("ADODS_xyqfjl"),
                   QStringLiteral("select * from [学员欠费记录] order by [学员编号]"), this},
      ADOQ_xyjfjl{mainADOC, QStringLiteral("ADOQ_xyjfjl"),
                  QStringLiteral("select * from [学员交费记录] where [交费日期]>=:time1 and [交费日期]<=:time2 order by [交费日期] DESC"), this},
      ADODS_cxxy{mainADOC, QStringLiteral("ADODS_cxxy"),
                 QStringLiteral("select [学员编号],[学员姓名],[入学时间],[备注信息] from [学员基本信息] where [学员状态]='正常' order by [学员编号]"), this},
      ADODS_tbkc{mainADOC, QStringLiteral("ADODS_tbkc"),
                 QStringLiteral("select * from [退报课程]"), this},
      ADODS_tmpjfmd{mainADOC, QStringLiteral("ADODS_tmpjfmd"),
                    QStringLiteral("select * from [临时交费名单]"), this},
      ADOQ_sjtx{mainADOC, QStringLiteral("ADOQ_sjtx"),
                QStringLiteral("select [编号],[提醒类型],[提醒时间],[提醒内容] from [事件提醒] where [学员编号]=:xybh"), this},
      ADODS_tmpsjtx{mainADOC, QStringLiteral("ADODS_tmpsjtx"),
                    QStringLiteral("select * from [临时事件提醒]"), this},
      ADODS_listxyxx{mainADOC, QStringLiteral("ADODS_listxyxx"),
                     QStringLiteral("select * from [学员基本信息] order by [学员编号]"), this},
      ADODS_listsjtx{mainADOC, QStringLiteral("ADODS_listsjtx"),
                     QStringLiteral("select * from [事件提醒]"), this},
      ADODS_xyqjjl{mainADOC, QStringLiteral("ADODS_xyqjjl"),
                   QStringLiteral("select * from [学员请假] order by [请假日期] DESC"), this},
      ADOQ_xyqj{mainADOC, QStringLiteral("ADOQ_xyqj"),
                QStringLiteral("select [编号],[请假日期],[开始日期],[结束日期],[备注] from [学员请假] where [学员编号]=:xybh order by [请假日期] DESC"), this},
      ADOQ_xyjfW{mainADOC, QStringLiteral("ADOQ_xyjfW"),
                 QStringLiteral("select [交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],[操作员],[备注] from [学员交费记录] where [学员编号]=:xybh order by [交费日期] DESC"), this},
      ADOQ_sjtxW{mainADOC, QStringLiteral("ADOQ_sjtxW"),
                 QStringLiteral("select [编号],[提醒类型],[提醒时间],[提醒内容] from [事件提醒] where [学员编号]=:xybh"), this},
      ADOQ_xyqjW{mainADOC, QStringLiteral("ADOQ_xyqjW"),
                 QStringLiteral("select [编号],[请假日期],[开始日期],[结束日期],[备注] from [学员请假] where [学员编号]=:xybh order by [请假日期] DESC"), this},
      ADOQ_xykcW{mainADOC, QStringLiteral("ADOQ_xykcW"),
                 QStringLiteral("select [课程编号],[课程名称],[课时],[开课时间],[结束时间],[有效次数] as [次数],[备注],[编号] from [学员课程] where [学员编号]=:xybh order by [课程编号]"), this},
      ADOQ_xyskW{mainADOC, QStringLiteral("ADOQ_xyskW"),
                 QStringLiteral("select [课程名称],[登记时间] from [学员上课登记] where [学员编号]=:xybh order by [登记时间] DESC"), this},
      ADODS_tmpskdj{mainADOC, QStringLiteral("ADODS_tmpskdj"),
                    QStringLiteral("select * from [临时上课登记]"), this},
      ADODS_mjskdj{mainADOC, QStringLiteral("ADODS_mjskdj"),
                   QStringLiteral("select * from [临时门禁登记]"), this},
      ADOQ_xykcxx{mainADOC, QStringLiteral("ADOQ_xykcxx"),
                  QStringLiteral("select * from [学员课程] where [学员编号]=:xybh"), this},
      ADOQ_xybhkcxx{mainADOC, QStringLiteral("ADOQ_xybhkcxx"),
                    QStringLiteral("select * from [学员课程] where [学员编号]=:xybh and [课程编号]=:kcbh order by [有效次数] DESC"), this},
      ADODS_yxxy{mainADOC, QStringLiteral("ADODS_yxxy"),
                 QStringLiteral("select * from [意向学员]"), this},
      ADODS_xytj{mainADOC, QStringLiteral("ADODS_xytj"),
                 QStringLiteral("select * from [学员统计] order by [统计项目]"), this},
      ADOQ_xytjxx{mainADOC, QStringLiteral("ADOQ_xytjxx"),
                  QStringLiteral("select [学员人数] from [学员统计] where [统计项目]=:tjxm"), this},
      ADODS_xykctj{mainADOC, QStringLiteral("ADODS_xykctj"),
                   QStringLiteral("select * from [学员课程] order by [报名时间] DESC"), this},
      ADODS_listxykc{mainADOC, QStringLiteral("ADODS_listxykc"),
                     QStringLiteral("select * from [学员课程]"), this},
      ADODS_xyskdj{mainADOC, QStringLiteral("ADODS_xyskdj"),
                   QStringLiteral("select * from [学员上课登记] order by [登记时间] DESC"), this},
      ADODS_xyskhz{mainADOC, QStringLiteral("ADODS_xyskhz"),
                   QStringLiteral("select * from [学员上课汇总] order by [学员编号]"), this},
      ADODS_listskdj{mainADOC, QStringLiteral("ADODS_listskdj"),
                     QStringLiteral("select * from [学员上课登记]"), this},
      ADOQ_skhzxx{mainADOC, QStringLiteral("ADOQ_skhzxx"),
                  QStringLiteral("select [上课次数] from [学员上课汇总] where [学员编号]=:xybh"), this},
      ADODS_xyzjsk{mainADOC, QStringLiteral("ADODS_xyzjsk"),
                   QStringLiteral("select * from [学员最近上课] order by [学员编号]"), this},
      ADOQ_skdjxx{mainADOC, QStringLiteral("ADOQ_skdjxx"),
                  QStringLiteral("select * from [学员上课登记] where [学员编号]=:xybh order by [登记时间] DESC"), this},
      ADODS_srtx{mainADOC, QStringLiteral("ADODS_srtx"),
                 QStringLiteral("select * from [生日提醒] order by [学员生日]"), this},
      ADODS_tmppldj{mainADOC, QStringLiteral("ADODS_tmppldj"),
                    QStringLiteral("select * from [临时批量登记] order by [学员编号]"), this},
      ADOQ_xykckcmcxx{mainADOC, QStringLiteral("ADOQ_xykckcmcxx"),
                      QStringLiteral("select * from [学员课程] where [课程名称]=:kcmc"), this},
      ADOQ_tmppldjxx{mainADOC, QStringLiteral("ADOQ_tmppldjxx"),
                     QStringLiteral("select * from [临时批量登记] where [学员编号]=:xybh"), this},
      // Renewal warnings (rules/reminders/renewals.h): :cs sessions left at most, an end from :today to before :after.
      ADOQ_xftx{mainADOC, QStringLiteral("ADOQ_xftx"),
                QStringLiteral("select k.[学员编号],k.[学员姓名],ifnull(s.[移动电话],'')||'；'||ifnull(s.[固定电话],'') as [联系电话],k.[课程名称],"
                               "case when c.[课程编号] is not null then k.[有效次数] end as [剩余次数],k.[结束时间],"
                               "case when c.[课程编号] is not null and k.[有效次数]<=:cs "
                               "and not exists (select 1 from [学员课程] o where o.[学员编号]=k.[学员编号] and o.[课程编号]=k.[课程编号] and o.[有效次数]>:cs) "
                               "then case when k.[结束时间]>=:today and k.[结束时间]<:after then '次数将尽，即将结课' else '次数将尽' end "
                               "else '即将结课' end as [续费提醒] "
                               "from [学员课程] k join [学员基本信息] s on s.[学员编号]=k.[学员编号] "
                               "left join (select distinct [课程编号] from [课程设置] where [有效次数]<>0) c on c.[课程编号]=k.[课程编号] "
                               "where s.[学员状态]<>'已毕业' and ((c.[课程编号] is not null and k.[有效次数]<=:cs "
                               "and not exists (select 1 from [学员课程] o where o.[学员编号]=k.[学员编号] and o.[课程编号]=k.[课程编号] and o.[有效次数]>:cs)) "
                               "or (k.[结束时间]>=:today and k.[结束时间]<:after)) "
                               "order by k.[学员编号],k.[课程编号],k.[编号]"), this}
// clang-format on
{
    // The conditions of ADOQ_xftx above stand both in its where and in the case that words the
    // warning; change them together, since the else labels whatever else passes as ending soon.
    // With :cs = 3, a row with 2 sessions left is listed, unless the same student has another row
    // of that course with, say, 10 left; then only its end time can list it. A course without a
    // nonzero count in the settings shows no remaining sessions and is judged by end time alone.
    // The distinct keeps several settings rows of one course from repeating a student's row.
    setObjectName(QStringLiteral("kelvraDMForm"));
    // The rights grid sends its changes in one batch (on switching operator
    // or closing the screen).
    ADOQ_czqx.setBatchUpdates(true);
    // The picker's list of every active student is opened on each search:
    // read again only when the students have changed.
    ADODS_cxxy.setKeepsRows(true);
    // Lists over the large tables read their rows a page at a time as they
    // are shown or walked: millions of check-ins are never held at once.
    for (Dataset* d :
         {&ADODS_xyskdj, &ADODS_listskdj, &ADOQ_xyjfjl, &ADODS_xyjbxx, &ADODS_listxyxx, &ADODS_xykctj, &ADODS_listxykc})
        d->setPageSize(kListPageRows);
}

// Runs while the members still exist, so the closing order is the one in closeConnection. The
// members then go in reverse order of declaration: the datasets, fileCheck, mainADOC and last
// dataLock, so the folder's lock outlasts the connection. Each dataset leaves the module's child
// list as it is destroyed, so QObject's own destructor finds none of them left to delete.
TkelvraDMForm::~TkelvraDMForm() { closeConnection(); }

// May run more than once for one module: compact() in maintenance.cpp falls back on it when the
// copy cannot be detached, then opens the connection again, and the destructor runs it at the end.
void TkelvraDMForm::closeConnection()
{
    // Goes first because the check reads the same database file. compact() has already stopped it
    // when it gets here, so this call may find no check running.
    fileCheck.stop();
    // Before the connection, because the paged lists fetch further rows through it for as long as
    // they are open.
    closeDatasets();
    // This also lets go of a database still attached to the connection, which compact() relies on
    // after a failed detach.
    mainADOC.close();
}

// Leaves fileCheck running and mainADOC open. Restore and compaction stop the check themselves,
// take the exclusive hold on the file, and call this just before the new file takes the live name;
// closing the connection here would give up that hold too early. If the replacement then fails,
// they keep or reopen the connection, but the datasets stay closed.
void TkelvraDMForm::closeDatasets()
{
    // Qt keeps children in the order they were added, so this follows the order of declaration in
    // the header. Only direct children are found: a dataset built with another parent would stay
    // open here. Datasets that were not opened get the call as well.
    for (Dataset* d : components())
        d->close();
}

#pragma once
// The data module: the one connection and every dataset screens share.
#include "data/database.h"
#include "data/datafolder.h"
#include "data/dataset.h"
#include "data/filecheck.h"

#include <QObject>

class TkelvraDMForm : public QObject {
    Q_OBJECT
public:
    // Rows per page of the lists over the large tables.
    static constexpr int kListPageRows = 100;

    explicit TkelvraDMForm(QObject* parent = nullptr);
    ~TkelvraDMForm() override;

    // Closes every dataset, then the connection (before a restore or compaction
    // replaces the file, and at the end of the program).
    void closeConnection();
    // Closes every dataset; the connection stays (a replacement holds the
    // file's lock on it until the new file is in place).
    void closeDatasets();
    // Every dataset in the module's order, for the screens that reset them
    // all. Each is a Qt child of the module, so building it registers it.
    QList<Dataset*> components() const { return findChildren<Dataset*>(Qt::FindDirectChildrenOnly); }

    // The data folder's lock, held from the start for the whole run.
    FolderLock dataLock;
    Database mainADOC;
    // The check of the whole file after login; stopped before the connection
    // closes.
    FileCheck fileCheck;

    // Their SQL texts are in kelvradm.cpp, where the constructor builds them
    // in this order: a changed query recompiles that file alone. The first
    // two are general purpose: the text is set before each use.
    Dataset ADOQ_change;
    Dataset ADODS_list;
    Dataset ADODS_gzqx;
    Dataset ADOQ_findsamery;
    Dataset ADODS_gzry;
    Dataset ADOQ_czqx;
    Dataset ADOQ_findgzqx;
    Dataset ADODS_kcsz;
    Dataset ADODS_qtsz;
    Dataset ADODS_xzkc;
    Dataset ADODS_xyjbxx;
    Dataset ADOQ_xybhxx;
    Dataset ADODS_tmpjfkc;
    Dataset ADOQ_xykc;
    Dataset ADOQ_xyjf;
    Dataset ADODS_xyqfjl;
    Dataset ADOQ_xyjfjl;
    Dataset ADODS_cxxy;
    Dataset ADODS_tbkc;
    Dataset ADODS_tmpjfmd;
    Dataset ADOQ_sjtx;
    Dataset ADODS_tmpsjtx;
    Dataset ADODS_listxyxx;
    Dataset ADODS_listsjtx;
    Dataset ADODS_xyqjjl;
    Dataset ADOQ_xyqj;
    Dataset ADOQ_xyjfW;
    Dataset ADOQ_sjtxW;
    Dataset ADOQ_xyqjW;
    Dataset ADOQ_xykcW;
    Dataset ADOQ_xyskW;
    Dataset ADODS_tmpskdj;
    Dataset ADODS_mjskdj;
    Dataset ADOQ_xykcxx;
    Dataset ADOQ_xybhkcxx;
    Dataset ADODS_yxxy;
    Dataset ADODS_xytj;
    Dataset ADOQ_xytjxx;
    Dataset ADODS_xykctj;
    Dataset ADODS_listxykc;
    Dataset ADODS_xyskdj;
    Dataset ADODS_xyskhz;
    Dataset ADODS_listskdj;
    Dataset ADOQ_skhzxx;
    Dataset ADODS_xyzjsk;
    Dataset ADOQ_skdjxx;
    Dataset ADODS_srtx;
    Dataset ADODS_tmppldj;
    Dataset ADOQ_xykckcmcxx;
    Dataset ADOQ_tmppldjxx;
    Dataset ADOQ_xftx;
};

// One per thread: the program has one, on its main thread; a test may run
// several desks at once, each on a thread of its own with its own module.
extern thread_local TkelvraDMForm* kelvraDMForm;

// The student number no student has: per-student queries opened with it
// show their columns and no rows.
inline QString sentinelStudent() { return QStringLiteral("XXXYYYZZZ"); }

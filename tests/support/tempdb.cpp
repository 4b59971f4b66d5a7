#include "support/tempdb.h"

#include "data/schema.h"

namespace harness {

TempDatabase::TempDatabase()
{
    path = dir.filePath(QStringLiteral("kelv.qxd"));
    db.create(path, QString::fromLatin1(kTestKey));
    Schema::create(db, QStringLiteral("0472"));
}

} // namespace harness

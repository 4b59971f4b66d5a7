#pragma once
// A TableSource held in memory, for grid and report tests.
#include "core/tablesource.h"

#include <QList>
#include <QVariantList>

namespace harness {

struct MemoryField {
    QString name;
    FieldKind kind;
};

class MemoryTable : public TableSource {
public:
    using Field = MemoryField;
    MemoryTable() = default;
    MemoryTable(QList<MemoryField> f, QList<QVariantList> r)
        : fields(std::move(f)),
          rows(std::move(r))
    {
    }

    QList<MemoryField> fields;
    QList<QVariantList> rows;
    int current = -1;

    int fieldCount() const override { return int(fields.size()); }
    QString fieldName(int f) const override { return fields[f].name; }
    FieldKind fieldKind(int f) const override { return fields[f].kind; }
    int rowCount() const override { return int(rows.size()); }
    QVariant valueAt(int r, int f) const override { return rows[r][f]; }
    int currentRow() const override { return current; }
    void setCurrentRow(int r) override
    {
        if (r == current)
            return;
        current = r;
        emit currentRowChanged(r);
    }

    void reload(QList<MemoryField> f, QList<QVariantList> r, int cur)
    {
        fields = std::move(f);
        rows = std::move(r);
        current = cur;
        emit sourceReset();
    }
    void setValue(int r, int f, const QVariant& v)
    {
        rows[r][f] = v;
        emit rowChanged(r);
    }
};

} // namespace harness

#pragma once
// What a grid or a report reads from a dataset: fields with their kinds, the
// visible rows (after filtering) and the current row.
#include "core/values.h"

#include <QObject>

class TableSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual FieldKind fieldKind(int field) const = 0;
    virtual int rowCount() const = 0;
    virtual QVariant valueAt(int row, int field) const = 0;
    virtual int currentRow() const = 0; // -1 when there is none
    virtual void setCurrentRow(int row) = 0;

    int fieldIndex(const QString& name) const
    {
        for (int i = 0; i < fieldCount(); ++i)
            if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

signals:
    // Opened, closed, refiltered or reloaded: fields and rows may all differ.
    void sourceReset();
    // One row's values changed in place.
    void rowChanged(int row);
    void currentRowChanged(int row);
};

/*
 * Opens, filters and closes a student list that the caller owns.
 */
#include "rules/students/picker.h"

#include "data/dataset.h"
#include "rules/students/studentrules.h"

namespace StudentPicker {

void open(Dataset& list)
{
    list.closeFiltered();
    list.open();
}

void narrow(Dataset& list, const QString& text)
{
    // Filtering goes off first, so blank text can return with every student showing.
    list.setFiltered(false);
    if (text.trimmed().isEmpty())
        return;
    list.setFilter(StudentRules::numberOrNameFilter(text));
    list.setFiltered(true);
}

void close(Dataset& list)
{
    list.closeFiltered();
}

} // namespace StudentPicker

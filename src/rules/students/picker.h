#pragma once
// The student picker's list: the active students (ADODS_cxxy), narrowed to
// those whose number or name contains the text typed.
class Dataset;
class QString;

namespace StudentPicker {

// Opens the list unfiltered.
void open(Dataset& list);
// Empty (trimmed) text shows every student again.
void narrow(Dataset& list, const QString& text);
// Filter off, list closed.
void close(Dataset& list);

} // namespace StudentPicker

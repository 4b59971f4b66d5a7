#include "worklist.h"

namespace WorkList {

void rewrite(Dataset& list, const std::function<void()>& write)
{
    const auto reopen = [&] {
        list.close();
        list.open();
        list.first();
    };
    try {
        list.database().transaction([&] {
            write();
            reopen();
        });
    } catch (...) {
        reopen();
        throw;
    }
}

} // namespace WorkList

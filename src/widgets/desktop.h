#pragma once
// Opening a document with the system's default program; a test can answer it.
#include <QString>
#include <functional>

namespace Desktop {

bool openDocument(const QString& path);

using Handler = std::function<bool(const QString& path)>;
void setHandler(Handler handler);

} // namespace Desktop
